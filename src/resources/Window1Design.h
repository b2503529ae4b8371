/*
 * Design constants for the installer window: its title, size and colour, then five controls in
 * creation order and a progress bar. Each control carries its name, class, position, size,
 * caption, anchors and font. The anchors decide how a control follows a resize: Quit keeps its
 * 20-pixel right margin (691 - 562 - 109) and its 18-pixel bottom margin (555 - 517 - 20), and the
 * log grows with the window.
 */
#pragma once

// The installer window as it was laid out at design time.

#include "gui/Design.h"

#include <array>

namespace resources {

using namespace framework;

// 691 by 555 is the size of the content area, which the resize test confirms with the same
// numbers; the colour is white.
inline const WindowDesign Window1Window = {
    QStringLiteral("PPD Installer"), 691, 555, 64, 64, 32000, 32000, QColor(0xFF, 0xFF, 0xFF)};

// In creation order.
inline const std::array<ControlDesign, 5> Window1Controls = {{
    {QStringLiteral("EditFieldLog"), ControlClass::EditField, 13, 14, 658, 416,
     QStringLiteral("Log"), AnchorLeft | AnchorTop | AnchorRight | AnchorBottom,
     QStringLiteral("System"), 12, false, false, true, true, QColor(0xFF, 0xFF, 0xFF)},
    {QStringLiteral("PushButtonQuit"), ControlClass::PushButton, 562, 517, 109, 20,
     QStringLiteral("Quit"), AnchorRight | AnchorBottom, QStringLiteral("System"), 12, false, true},
    {QStringLiteral("PushButtonDebug"), ControlClass::PushButton, 12, 515, 69, 20,
     QStringLiteral("Debug"), AnchorLeft | AnchorBottom, QStringLiteral("System"), 12},
    {QStringLiteral("PushButton1"), ControlClass::PushButton, 562, 482, 109, 20,
     QStringLiteral("Show in Finder"), AnchorRight | AnchorBottom, QStringLiteral("System"), 12},
    {QStringLiteral("PushButtonInstall"), ControlClass::PushButton, 562, 447, 109, 20,
     QStringLiteral("Install PPDs"), AnchorRight | AnchorBottom, QStringLiteral("System"), 12,
     true},
}};

// Shown left of the buttons while an installation runs: how many files are done.
inline const ControlDesign Window1Progress = {QStringLiteral("ProgressBarInstall"),
                                              ControlClass::ProgressBar,
                                              13,
                                              447,
                                              527,
                                              20,
                                              QStringLiteral("Installation progress"),
                                              AnchorLeft | AnchorRight | AnchorBottom,
                                              QStringLiteral("System"),
                                              12};

} // namespace resources
