#pragma once
// CAMediaTimingFunction: a cubic Bezier from (0,0) to (1,1) that maps an
// animation's linear progress to its paced progress.

#include <memory>
#include <string>

inline constexpr char kCAMediaTimingFunctionLinear[] = "linear";
inline constexpr char kCAMediaTimingFunctionEaseIn[] = "easeIn";
inline constexpr char kCAMediaTimingFunctionEaseOut[] = "easeOut";
inline constexpr char kCAMediaTimingFunctionEaseInEaseOut[] = "easeInEaseOut";
inline constexpr char kCAMediaTimingFunctionDefault[] = "default";

class CAMediaTimingFunction {
 public:
  using Ptr = std::shared_ptr<CAMediaTimingFunction>;

  // One of the named curves; an unknown name gives the linear curve.
  static Ptr functionWithName(const std::string& name);
  static Ptr functionWithControlPoints(double c1x, double c1y, double c2x, double c2y);

  CAMediaTimingFunction(double c1x, double c1y, double c2x, double c2y) : c1x_(c1x), c1y_(c1y), c2x_(c2x), c2y_(c2y) {}

  // Paced progress for linear progress `t` in 0..1.
  double evaluate(double t) const;
  void getControlPoint(int index, double out[2]) const;

 private:
  double c1x_, c1y_, c2x_, c2y_;
};
