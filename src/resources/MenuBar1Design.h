/*
 * Design constants for the menu bar, each holding a name, a title whose ampersand marks the
 * mnemonic letter, a shortcut key and a flag; MenuBar1 applies them in this order. The shortcut
 * letter reads back as Ctrl plus that letter, as the menu test checks with Q.
 */
#pragma once

// The menu bar's titles and items as they were laid out at design time.

#include "gui/Design.h"

namespace resources {

using framework::MenuItemDesign;

inline const MenuItemDesign FileMenu = {
    QStringLiteral("FileMenu"), QStringLiteral("&File"), {}, false};
inline const MenuItemDesign FileQuit = {QStringLiteral("FileQuit"), QStringLiteral("Quit"),
                                        QStringLiteral("Q"), true};
inline const MenuItemDesign EditMenu = {
    QStringLiteral("EditMenu"), QStringLiteral("&Edit"), {}, false};
inline const MenuItemDesign EditUndo = {QStringLiteral("EditUndo"), QStringLiteral("&Undo"),
                                        QStringLiteral("Z"), true};
// The separator alone has no name, and its title is a single dash.
inline const MenuItemDesign EditSeparator = {{}, QStringLiteral("-"), {}, true};
inline const MenuItemDesign EditCut = {QStringLiteral("EditCut"), QStringLiteral("Cu&t"),
                                       QStringLiteral("X"), true};
inline const MenuItemDesign EditCopy = {QStringLiteral("EditCopy"), QStringLiteral("&Copy"),
                                        QStringLiteral("C"), true};
inline const MenuItemDesign EditPaste = {QStringLiteral("EditPaste"), QStringLiteral("&Paste"),
                                         QStringLiteral("V"), true};
inline const MenuItemDesign EditClear = {
    QStringLiteral("EditClear"), QStringLiteral("Clear"), {}, true};

} // namespace resources
