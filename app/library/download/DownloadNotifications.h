#pragma once
// "ChapterDownloadChangedNotification": every change of a chapter download is
// announced on the default centre (sender nullptr), synchronously on the
// posting thread. The user-info keys are string constants whose text equals
// their name:
//
//   key                                   state change (0)   progress (1)
//   DownloadUserInfoKeyNotificationType   0                  1
//   DownloadUserInfoKeyDownloadState      the new state      2
//   DownloadUserInfoKeyChapterId          chapter id         chapter id
//   DownloadUserInfoKeyReceivedSize       absent             declared bytes of the intact pages
//   DownloadUserInfoKeyTotalSize          absent             declared bytes of all pages
//
// A progress notification changes nothing in the store.

inline constexpr char ChapterDownloadChangedNotification[] = "ChapterDownloadChangedNotification";

inline constexpr char DownloadUserInfoKeyNotificationType[] = "DownloadUserInfoKeyNotificationType";
inline constexpr char DownloadUserInfoKeyDownloadState[] = "DownloadUserInfoKeyDownloadState";
inline constexpr char DownloadUserInfoKeyChapterId[] = "DownloadUserInfoKeyChapterId";
inline constexpr char DownloadUserInfoKeyReceivedSize[] = "DownloadUserInfoKeyReceivedSize";
inline constexpr char DownloadUserInfoKeyTotalSize[] = "DownloadUserInfoKeyTotalSize";

enum DownloadNotificationType : unsigned {
  DownloadNotificationTypeStateChanged = 0,
  DownloadNotificationTypeProgress = 1,
};
