/*
 * Builds the shared menu bar once from the design constants: a File title holding Quit, then an
 * Edit title holding the edit items in design order.
 */
#include "resources/MenuBar1.h"

#include "core/NilObjectException.h"
#include "resources/MenuBar1Design.h"

using framework::MenuItem;
using framework::nonNil;

MenuBar1* MenuBar1::shared()
{
    // A function-local static is built on the first call only and is never deleted, so every
    // caller gets the same bar.
    static MenuBar1* const instance = new MenuBar1;
    return instance;
}

MenuBar1::MenuBar1()
{
    setObjectName(QStringLiteral("MenuBar1"));

    auto* fileMenu = new MenuItem(this);
    fileMenu->applyDesign(resources::FileMenu);
    Append(fileMenu);

    auto* fileQuit = new framework::QuitMenuItem(this);
    fileQuit->applyDesign(resources::FileQuit);
    // Menu(0) is the File title because it was appended first; the order of the Append calls fixes
    // these indices.
    nonNil(Menu(0))->Append(fileQuit);

    auto* editMenu = new MenuItem(this);
    editMenu->applyDesign(resources::EditMenu);
    Append(editMenu);

    for (const framework::MenuItemDesign* design :
         {&resources::EditUndo, &resources::EditSeparator, &resources::EditCut,
          &resources::EditCopy, &resources::EditPaste, &resources::EditClear}) {
        auto* item = new MenuItem(this);
        item->applyDesign(*design);
        // Menu(1) is Edit, so each item, separator included, is added under it in the listed
        // order.
        nonNil(Menu(1))->Append(item);
    }
}
