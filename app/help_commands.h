#pragma once

#include <QString>
#include <QUrl>
#include <functional>

#include "app/desktop_launcher.h"

class QWidget;
class TLngINISupp;

// The commands of the Help menu that hand a file or an address to the
// desktop: the help file of the current language and the web link.
struct HelpCommands {
  // Shows an error text with a caption.
  using MessageShower = std::function<void(const QString& text, const QString& caption)>;

  // The help file named `helpFileName` in the program folder. Only the file
  // name counts (any folder in it is dropped); empty when there is none.
  static QString HelpFilePath(const QString& helpFileName);
  // Opens the help file of the loaded language. When it does not exist, the
  // message "HelpFile not found!" is shown with the path it was looked for
  // at (or that the language names none) and nothing is opened. When the
  // desktop cannot open it, the message names the file and says why (see
  // OpenWithDesktop). Without `show` a message box is used. True when the
  // file was handed to the desktop's opener.
  static bool OpenHelpFile(QWidget* parent, const TLngINISupp& lng, const MessageShower& show = {},
                           const DesktopLauncher& launcher = {});

  // The address of the web-link menu item: its caption without a leading '&'
  // after "http://"; empty for an empty caption.
  static QString WebLinkAddress(const QString& caption);
  // Opens the web link; an empty caption does nothing (false). A failure of
  // the desktop is reported as for the help file, naming the address.
  static bool OpenWebLink(QWidget* parent, const QString& caption, const TLngINISupp& lng,
                          const MessageShower& show = {}, const DesktopLauncher& launcher = {});

  // Hands `url` to the desktop. When the opener is missing or reports a
  // failure, the message is `headline`, the file or address and why, in
  // the language's words; it may come later, from the event loop, and then
  // only while `parent` (when given) and `lng` live.
  static bool OpenWithDesktop(QWidget* parent, const QUrl& url, const QString& headline,
                              const TLngINISupp& lng, const MessageShower& show,
                              const DesktopLauncher& launcher);
  // Why the opener did not open it, in the language's words.
  static QString FailureReason(const TLngINISupp& lng, const DesktopLauncher::Failure& failure);
};
