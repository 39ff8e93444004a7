/*
 * Gives device and interface orientations, the interface masks and small range tests their
 * numbers. The two landscape values cross over by name: device LandscapeLeft and interface
 * LandscapeRight are both 3, device LandscapeRight and interface LandscapeLeft both 4. A device
 * value from 1 to 4 can therefore be used as an interface value by number, without a lookup. The
 * tests take int, so they accept a value from either enum.
 */
#pragma once
// Device and interface orientations, numbered as on the platform.

enum UIDeviceOrientation : int {
  UIDeviceOrientationUnknown = 0,
  UIDeviceOrientationPortrait = 1,
  UIDeviceOrientationPortraitUpsideDown = 2,
  UIDeviceOrientationLandscapeLeft = 3,   // home button on the right
  UIDeviceOrientationLandscapeRight = 4,  // home button on the left
  UIDeviceOrientationFaceUp = 5,
  UIDeviceOrientationFaceDown = 6,
};

// Interface (status bar) orientations: 1 portrait, 2 upside down,
// 3 landscape right, 4 landscape left.
enum UIInterfaceOrientation : int {
  UIInterfaceOrientationPortrait = 1,
  UIInterfaceOrientationPortraitUpsideDown = 2,
  UIInterfaceOrientationLandscapeRight = 3,
  UIInterfaceOrientationLandscapeLeft = 4,
};

// Each orientation's bit is 1 shifted by its number, so bit 0 stays unused. Portrait is 2, upside
// down 4, landscape right 8 and left 16, which makes Landscape 24, All 30 and AllButUpsideDown 26.
enum UIInterfaceOrientationMask : unsigned {
  UIInterfaceOrientationMaskPortrait = 1u << UIInterfaceOrientationPortrait,
  UIInterfaceOrientationMaskPortraitUpsideDown = 1u << UIInterfaceOrientationPortraitUpsideDown,
  UIInterfaceOrientationMaskLandscapeRight = 1u << UIInterfaceOrientationLandscapeRight,
  UIInterfaceOrientationMaskLandscapeLeft = 1u << UIInterfaceOrientationLandscapeLeft,
  UIInterfaceOrientationMaskLandscape = UIInterfaceOrientationMaskLandscapeLeft | UIInterfaceOrientationMaskLandscapeRight,
  UIInterfaceOrientationMaskAll = UIInterfaceOrientationMaskPortrait | UIInterfaceOrientationMaskPortraitUpsideDown |
                                  UIInterfaceOrientationMaskLandscape,
  UIInterfaceOrientationMaskAllButUpsideDown = UIInterfaceOrientationMaskPortrait | UIInterfaceOrientationMaskLandscape,
};

inline bool UIInterfaceOrientationIsPortrait(int o) {
  return o == UIInterfaceOrientationPortrait || o == UIInterfaceOrientationPortraitUpsideDown;
}
inline bool UIInterfaceOrientationIsLandscape(int o) {
  return o == UIInterfaceOrientationLandscapeLeft || o == UIInterfaceOrientationLandscapeRight;
}
inline bool UIDeviceOrientationIsPortrait(int o) {
  return o == UIDeviceOrientationPortrait || o == UIDeviceOrientationPortraitUpsideDown;
}
inline bool UIDeviceOrientationIsLandscape(int o) {
  return o == UIDeviceOrientationLandscapeLeft || o == UIDeviceOrientationLandscapeRight;
}
// Rejects unknown (0), face up (5) and face down (6), which have no interface counterpart.
inline bool UIDeviceOrientationIsValidInterfaceOrientation(int o) { return o >= 1 && o <= 4; }
