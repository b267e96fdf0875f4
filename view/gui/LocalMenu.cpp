/*
 * Builds the edit window's context menu from fixed lists of item texts and command ids, filling
 * either the block set or the general set into a new menu. Nearly every item goes through add,
 * which turns the menu bar's "~" mnemonic into Qt's "&", takes enabled and ticked state from the
 * state callback or from command availability, and hands its command id to run when chosen.
 * Terminate Command and the named macros bypass add and call terminate and playMacro instead. Each
 * callback is copied into its connection, so the actions struct need not outlive the menu.
 */
#include "view/gui/LocalMenu.h"

#include <QMenu>

#include "commands/Dispatcher.h"

namespace tev {

namespace {

// A menu text with "~" before its mnemonic, as the menu bar writes it.
QString menuText(const char* text)
{
    // The order matters: "&" is doubled before "~" becomes "&", else the new mnemonic sign would
    // be doubled too. "Cu~t & add" gives "Cu~t && add", then "Cu&t && add": t is underlined and
    // "&&" shows as one ampersand.
    QString s = QString::fromUtf8(text);
    s.replace(QLatin1Char('&'), QStringLiteral("&&"));
    s.replace(QLatin1Char('~'), QLatin1Char('&'));
    return s;
}

void add(QMenu* menu, const char* text, CommandId id, const LocalMenuActions& actions)
{
    QAction* a = menu->addAction(menuText(text));
    // With a state callback it alone decides the item's look; IsCommandAvailable is asked only
    // without one.
    if (actions.state) {
        const LocalItemState s = actions.state(id);
        a->setEnabled(s.enabled);
        a->setCheckable(s.checkable);
        a->setChecked(s.checked);
    } else {
        a->setEnabled(IsCommandAvailable(id));
    }
    // run is captured by copy and the menu is the connection's context, so the connection ends
    // with the menu; an empty run makes the item do nothing.
    QObject::connect(a, &QAction::triggered, menu, [run = actions.run, id] {
        if (run) run(id);
    });
}

void fillOutside(QMenu* m, const LocalMenuActions& act)
{
    add(m, "~Undo", cmd::Undo, act);
    add(m, "~Redo", cmd::Redo, act);
    m->addSeparator();
    add(m, "~Paste", cmd::PasteBlockFromClipbrd, act);
    add(m, "~Read block from disk...", cmd::ReadBlock, act);
    m->addSeparator();
    add(m, "~Format paragraph", cmd::FormatParagraph, act);
    m->addSeparator();
    // Submenus made by addMenu belong to their parent menu and go with it.
    QMenu* line = m->addMenu(menuText("L~ine"));
    add(line, "~Center line", cmd::CenterLine, act);
    add(line, "~Right adjust line", cmd::RightAdjustLine, act);
    add(line, "~Left adjust line", cmd::LeftAdjustLine, act);
    QMenu* find = m->addMenu(menuText("F~ind"));
    add(find, "~Find...", cmd::FindText, act);
    add(find, "~Replace...", cmd::ReplaceText, act);
    add(find, "R~epeat find/replace", cmd::RepeatFind, act);
    QMenu* files = find->addMenu(menuText("F~iles/Buffers"));
    add(files, "~Find...", cmd::MultiFindText, act);
    add(files, "~Replace...", cmd::MultiReplaceText, act);
    find->addSeparator();
    add(find, "~Jump to line", cmd::JumpToLine, act);
    add(find, "Jump to ~pos", cmd::JumpToPos, act);
    QMenu* misc = m->addMenu(menuText("~Misc"));
    add(misc, "Edit ~Hex", cmd::HexEdit, act);
    misc->addSeparator();
    add(misc, "~ASCII table...", cmd::ASCIITable, act);
    misc->addSeparator();
    add(misc, "~Repeat command...", cmd::RepeatNextCommand, act);
    misc->addSeparator();
    add(misc, "~Memo...", cmd::Memo, act);
    misc->addSeparator();
    // Not a command item: it is always enabled, never asked of state, and calls terminate.
    QAction* stop = misc->addAction(menuText("~Terminate Command"));
    QObject::connect(stop, &QAction::triggered, m, [terminate = act.terminate] {
        if (terminate) terminate();
    });
    QMenu* macro = m->addMenu(menuText("M~acro"));
    add(macro, "~Record macro", cmd::RecordMacro, act);
    add(macro, "~Play macro", cmd::PlayMacro, act);
    macro->addSeparator();
    add(macro, "~Save macro...", cmd::SaveMacro, act);
    add(macro, "~Edit macros...", cmd::EditMacros, act);
    // With no macros the Macro submenu ends at Edit macros, with no trailing separator.
    if (act.macroNames.empty()) return;
    macro->addSeparator();
    for (std::size_t i = 0; i < act.macroNames.size(); ++i) {
        // The name as it stands: no mnemonic is taken from it.
        QString name = QString::fromStdString(act.macroNames[i]);
        // Only "&" is escaped, so a "~" in a macro name shows as a literal "~".
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* a = macro->addAction(name);
        // The index i is the name's position in macroNames, both in the object name and in the
        // value passed to playMacro.
        a->setObjectName(QStringLiteral("localMacro%1").arg(i));
        QObject::connect(a, &QAction::triggered, m, [play = act.playMacro, i] {
            if (play) play(i);
        });
    }
}

void fillInside(QMenu* m, const LocalMenuActions& act)
{
    add(m, "Cu~t", cmd::CutBlockToClipbrd, act);
    add(m, "~Copy", cmd::CopyBlockToClipbrd, act);
    add(m, "C~lear", cmd::ClearBlock, act);
    add(m, "~Add to clipboard", cmd::AddBlockToClipbrd, act);
    add(m, "Cu~t & add to clipboard", cmd::CutAndAddBlockToClipbrd, act);
    add(m, "~Paste", cmd::PasteBlockFromClipbrd, act);
    m->addSeparator();
    add(m, "~Read block from disk...", cmd::ReadBlock, act);
    add(m, "~Write block to disk...", cmd::WriteBlock, act);
    m->addSeparator();
    add(m, "~Frame column block", cmd::FrameBlock, act);
    m->addSeparator();
    QMenu* edit = m->addMenu(menuText("~Edit block"));
    add(edit, "~Indent block", cmd::IndentBlock, act);
    add(edit, "~Unindent block", cmd::UnindentBlock, act);
    add(edit, "Convert block to u~pper-case", cmd::BlockToUpper, act);
    add(edit, "Convert block to ~lower-case", cmd::BlockToLower, act);
    add(edit, "~Toggle case of block", cmd::BlockToggle, act);
    add(edit, "Convert t~abs to spaces", cmd::BlockSpaceFix, act);
    add(edit, "Convert ~spaces to tabs", cmd::BlockTabFix, act);
    add(edit, "~Format paragraphs in block", cmd::FormatParagraphsInBlock, act);
}

}  // namespace

QMenu* MakeLocalMenu(QWidget* parent, bool insideBlock, const LocalMenuActions& actions)
{
    // The parent owns the menu as a Qt child, so it is also freed with the parent if the caller
    // does not delete it.
    auto* menu = new QMenu(parent);
    // The object name tells which of the two sets was built.
    menu->setObjectName(insideBlock ? QStringLiteral("localMenuBlock") : QStringLiteral("localMenu"));
    if (insideBlock) fillInside(menu, actions);
    else fillOutside(menu, actions);
    return menu;
}

}  // namespace tev
