/*
 * Builds the main window's four popup menus as children of the window, each styled through
 * styleMenu, and fills them with actions whose object names are the keys other code uses to look
 * them up through item(). Three local helpers make a top-level menu, add a named action and add a
 * named, styled submenu. The text-size and zoom actions are kept in fields and gathered into
 * action groups, so callers can set and read their check marks. item() then searches the four
 * menus in a fixed order.
 */
#include "browser/shell/MainMenu.h"

#include "platform/SkinWidgets.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QWidget>

TMainMenu::TMainMenu(QWidget *window)
    : QObject(window)
{
    setObjectName(QStringLiteral("MainMenu"));
    // Two colour sets for styleMenu. The main set goes to the main menu, the tab-strip menu and
    // every submenu; the plain set goes to the zoom and capture menus.
    const MenuColours mainColours{Qt::white, QColor(0x0A, 0x24, 0x6A), QColor(0xA6, 0xCA, 0xF0), QColor(0x44, 0x4A, 0xA0)};
    const MenuColours plainColours{Qt::black, Qt::white, Qt::white, QColor(0x31, 0x69, 0xC6)};

    auto menu = [window](const char *name, const MenuColours &colours) {
        auto *m = new QMenu(window);
        m->setObjectName(QLatin1String(name));
        styleMenu(m, colours);
        return m;
    };
    auto item = [](QMenu *menu, const char *name, const QString &caption) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    // Captures mainColours by reference, which holds because the lambda is only called inside this
    // constructor. Submenus always get the main colours, whatever menu they hang under.
    auto submenu = [&mainColours](QMenu *menu, const char *name, const QString &caption) {
        QMenu *sub = menu->addMenu(caption);
        // The name goes on the submenu's menu action, the entry the parent menu shows, so item()
        // finds the submenu as an action.
        sub->menuAction()->setObjectName(QLatin1String(name));
        styleMenu(sub, mainColours);
        return sub;
    };

    popMenuFile = menu("popMenuFile", mainColours);

    QMenu *file = submenu(popMenuFile, "N48", QStringLiteral("文件"));
    item(file, "N56", QStringLiteral("在新窗口中打开"));
    // Hidden but still created, so item() and designs() still find it by name.
    item(file, "N57", QStringLiteral("保存"))->setVisible(false);
    item(file, "N58", QStringLiteral("另存为"));
    item(file, "N59", QStringLiteral("关闭"));
    item(file, "N60", QStringLiteral("关闭所有"));
    file->addSeparator();
    item(file, "N62", QStringLiteral("打印"));
    item(file, "N63", QStringLiteral("打印预览"));
    item(file, "N64", QStringLiteral("属性"));

    QMenu *edit = submenu(popMenuFile, "N49", QStringLiteral("编辑"));
    item(edit, "N65", QStringLiteral("剪切"));
    item(edit, "N66", QStringLiteral("复制"));
    item(edit, "N67", QStringLiteral("粘贴"));
    edit->addSeparator();
    item(edit, "N69", QStringLiteral("全选"));
    item(edit, "N70", QStringLiteral("查找"));

    QMenu *view = submenu(popMenuFile, "N50", QStringLiteral("查看"));
    QMenu *textSize = submenu(view, "N71", QStringLiteral("文字大小"));
    textSizeGroup = new QActionGroup(this);
    N72 = item(textSize, "N72", QStringLiteral("最大"));
    N73 = item(textSize, "N73", QStringLiteral("较大"));
    N74 = item(textSize, "N74", QStringLiteral("中"));
    N75 = item(textSize, "N75", QStringLiteral("较小"));
    N76 = item(textSize, "N76", QStringLiteral("最小"));
    // Checkable so each can carry the mark; with the policy set below, the group does not uncheck
    // the others when one is checked.
    for (QAction *a : {N72, N73, N74, N75, N76}) {
        a->setCheckable(true);
        textSizeGroup->addAction(a);
    }
    // The marks move only when a text size is really applied.
    textSizeGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    // The middle size starts marked.
    N74->setChecked(true);
    view->addSeparator();
    item(view, "N3", QStringLiteral("后退"));
    item(view, "N4", QStringLiteral("向前"));
    item(view, "N5", QStringLiteral("停止"));
    item(view, "N6", QStringLiteral("刷新"));

    QMenu *fav = submenu(popMenuFile, "N51", QStringLiteral("收藏"));
    item(fav, "N77", QStringLiteral("我的收藏"));
    item(fav, "N78", QStringLiteral("收藏当前页"));
    fav->addSeparator();
    item(fav, "N80", QStringLiteral("电脑收藏夹导入岚舟"));

    QMenu *tools = submenu(popMenuFile, "N52", QStringLiteral("工具"));
    item(tools, "N81", QStringLiteral("清除地址栏记录"));
    item(tools, "Ping1", QStringLiteral("网络诊断"));
    item(tools, "N7", QStringLiteral("添加或删除程序"));
    item(tools, "N82", QStringLiteral("记事本"));
    item(tools, "N83", QStringLiteral("计算器"));
    item(tools, "N2", QStringLiteral("画图"));
    tools->addSeparator();
    item(tools, "Internet2", QStringLiteral("Internet 选项"));
    item(tools, "LZ2", QStringLiteral("LZ 选项"));

    QMenu *help = submenu(popMenuFile, "N53", QStringLiteral("帮助"));
    item(help, "N85", QStringLiteral("在线升级"));
    help->addSeparator();
    item(help, "N11", QStringLiteral("关于"));

    popMenuFile->addSeparator();
    item(popMenuFile, "N55", QStringLiteral("退出"));

    suiPopupMenu1 = menu("suiPopupMenu1", mainColours);
    item(suiPopupMenu1, "C1", QStringLiteral("关闭当前页(&C)"));
    item(suiPopupMenu1, "N9", QStringLiteral("关闭所有(&A)"));

    pup = menu("pup", plainColours);
    zoomGroup = new QActionGroup(this);
    e200 = item(pup, "e200", QStringLiteral("200%  最大"));
    e150 = item(pup, "e150", QStringLiteral("150%  加大"));
    e100 = item(pup, "e100", QStringLiteral("100%  正常"));
    e50 = item(pup, "e50", QStringLiteral("50%   缩小"));
    // The zoom group keeps Qt's default exclusive policy, so checking one zoom item unchecks the
    // rest; e100 starts checked.
    for (QAction *a : {e200, e150, e100, e50}) {
        a->setCheckable(true);
        zoomGroup->addAction(a);
    }
    e100->setChecked(true);

    suiPopupMenu3 = menu("suiPopupMenu3", plainColours);
    item(suiPopupMenu3, "MenuItem7", QStringLiteral("全屏"));
    item(suiPopupMenu3, "MenuItem8", QStringLiteral("区域"));
}

QAction *TMainMenu::item(const QString &name) const
{
    // QObject::findChild treats an empty name as matching every object, so without this guard an
    // empty name would return the first action found.
    if (name.isEmpty())
        return nullptr;
    // findChild searches recursively, so actions inside submenus are found too. The menus are
    // searched in this order, and if a name is repeated the first match wins.
    for (QMenu *menu : {popMenuFile, suiPopupMenu1, pup, suiPopupMenu3}) {
        if (auto *action = menu->findChild<QAction *>(name))
            return action;
    }
    return nullptr;
}
