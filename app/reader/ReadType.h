#pragma once
// Where the open chapter's pages come from (the page view's `readType`), and
// the page view's read modes (`myReadMode`) with the user's choices they
// come from ("comicReadMode").

// The read type of the page view.
enum ReadType : int {
  ReadTypeDownloaded = 20,  // "info.bin" and "p%05d.bin" of a download folder
  ReadTypeOnline = 21,      // the description URL, page images kept in the page cache
  ReadTypeImported = 23,    // image files, copied into the page cache when shown
};

// How pages are shown.
enum CartoonReadMode : int {
  CartoonReadModePage = 10,   // whole pages only
  CartoonReadModeFrame = 11,  // frames of pages that have them, steps for tall pages
  CartoonReadModeMixed = 12,  // the whole page first, then its frames
};

// The user default holding the user's choice: 0 page, 1 frame, 2 mixed.
inline constexpr char ComicReadModeDefaultsKey[] = "comicReadMode";
// Whether roast comments show while the menu is hidden (YES when absent).
inline constexpr char AlwaysShowDefaultsKey[] = "alwaysShow";
// The autoplay interval in seconds (3 when absent).
inline constexpr char AutoPlayIntervalDefaultsKey[] = "autoPlayInterval";
