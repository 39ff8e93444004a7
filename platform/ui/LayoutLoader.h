#pragma once
// LayoutLoader: builds views from interface layout files.
//
// A layout file is resources/layouts/NAME.json (the bundle's "layouts"
// folder, or a directory added with addSearchDirectory):
//
//   { "objects": [ VIEW, VIEW, ... ] }          // top-level objects, in order
//
//   VIEW = {
//     "class": "UIButton",                      // registered class name (default UIView)
//     "frame": [x, y, width, height],
//     "tag": 100,
//     "outlet": "bookshelfBtn",                 // owner outlet that receives this view
//     "properties": { KEY: VALUE, ... },
//     "actions": [ { "event": "touchUpInside", "action": "onNavButtonTap:",
//                    "target": "owner" | "firstResponder" } ],
//     "subviews": [ VIEW, ... ]                 // back to front
//   }
//
// Properties every view takes: backgroundColor, hidden, alpha, opaque,
// clipsToBounds, userInteractionEnabled, multipleTouchEnabled,
// autoresizingMask (number), contentMode (number or name, e.g.
// "scaleAspectFill"). Classes add their own: UILabel text, font, textColor,
// textAlignment, numberOfLines; UIButton title, titleColor, font, image,
// backgroundImage, selectedImage, highlightedImage, enabled, selected;
// UIImageView image, highlightedImage.
// Values: colours are "#RRGGBB", "#RRGGBBAA", [r, g, b, a] (0..1) or
// {"white": w, "alpha": a}; fonts {"name": N, "size": S}, {"system": S} or
// {"bold": S}; images are bundle image names.
// Events: touchDown, touchDownRepeat, touchUpInside, touchUpOutside,
// touchCancel, valueChanged, editingDidBegin, editingChanged, editingDidEnd,
// editingDidEndOnExit. An action the owner does not declare travels the
// responder chain from the control, as one aimed at the first responder does.
// Action names match with or without a trailing ':'.
//
// Custom classes register a factory by name (registerClass), with an
// optional property setter and the class whose properties they inherit.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Result.h"
#include "foundation/Types.h"
#include "graphics/UIColor.h"
#include "graphics/UIFont.h"
#include "ui/LayoutOwner.h"
#include "ui/UIView.h"

class UIImage;

class LayoutLoader {
 public:
  using Factory = std::function<UIView::Ptr()>;
  // Applies one property; answers false when the key is not the class's.
  using PropertySetter = std::function<bool(UIView& view, const std::string& key, const Json& value)>;

  static void registerClass(const std::string& className, Factory factory, PropertySetter setter = nullptr,
                            const std::string& superclass = "UIView");
  static bool isClassRegistered(const std::string& className);

  // Loads resources/layouts/<name>.json; outlets and actions go to `owner`
  // (may be null). The top-level views come back in file order.
  static Result<std::vector<UIView::Ptr>> load(const std::string& name, LayoutOwner* owner);
  static Result<std::vector<UIView::Ptr>> loadFromJson(const Json& document, LayoutOwner* owner);
  static bool layoutExists(const std::string& name);

  // Searched before the bundle's layouts folder, most recent first.
  static void addSearchDirectory(const std::filesystem::path& directory);
  static void clearSearchDirectories();

  // Value readers, for property setters of custom classes.
  static UIColor::Ptr colorFromJson(const Json& value);
  static UIFont::Ptr fontFromJson(const Json& value);
  static std::shared_ptr<UIImage> imageFromJson(const Json& value);
  static std::optional<CGRect> rectFromJson(const Json& value);
  // UIControlEvents bit of an event name, 0 when unknown.
  static unsigned controlEventFromName(const std::string& name);
};
