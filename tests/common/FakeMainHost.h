// The one stand-in for the main window that subsystem tests hand their
// commands: a plain widget with a menu item or button for every command of the
// table, a background picture of its own, the addresses it was asked to open,
// and, when asked for, the store of a program folder.
#pragma once

#include "browser/shell/MainHost.h"
#include "store/Dmsystem.h"

#include <QAction>
#include <QColor>
#include <QImage>
#include <QPushButton>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <memory>

class FakeMainHost : public QWidget, public TMainHost
{
public:
    enum Store { NoStore, WithStore };

    // appPath: the program folder, with a trailing separator; WithStore opens
    // the store in it (the caller put one there).
    explicit FakeMainHost(const QString &appPath = QString(), Store store = NoStore)
        : m_appPath(appPath)
    {
        setWindowTitle(QStringLiteral("stand-in main window"));
        if (store == WithStore)
            m_store = std::make_unique<TDm>(appPath);
        for (const TCommandName &entry : CommandNames) {
            QObject *control = nullptr;
            if (entry.button) {
                auto *button = new QPushButton(this);
                button->hide();
                control = button;
            } else {
                control = new QAction(this);
            }
            control->setObjectName(QLatin1String(entry.objectName));
        }
        background = QImage(64, 16, QImage::Format_RGB32);
        background.fill(QColor(0x20, 0x80, 0x40));
    }

    // A further menu item of the window's own, which no subsystem serves.
    QAction *addOwnItem(const QString &name)
    {
        auto *item = new QAction(this);
        item->setObjectName(name);
        return item;
    }

    QAction *item(TCommand command) const { return qobject_cast<QAction *>(commandSource(command)); }
    QAbstractButton *button(TCommand command) const { return qobject_cast<QAbstractButton *>(commandSource(command)); }
    // Chooses the menu item, or clicks the button, of this object name.
    void trigger(const char *name)
    {
        if (auto *action = findChild<QAction *>(QLatin1String(name), Qt::FindDirectChildrenOnly))
            action->trigger();
        else if (auto *b = findChild<QAbstractButton *>(QLatin1String(name), Qt::FindDirectChildrenOnly))
            b->click();
    }
    void trigger(TCommand command) { trigger(commandObjectName(command).toLatin1().constData()); }

    TDm *store() const override { return m_store.get(); }
    void openInNewTab(const QString &address) override { opened << address; }
    QImage backgroundPicture() const override { return background; }
    void setBackgroundPicture(const PanelPicture &picture) override { background = picture.toImage(); }
    QString appPath() const override { return m_appPath; }
    bool appPathWritable() const override { return writable; }
    QString serviceSite() const override { return site; }
    void showFirstTab() override {}
    void showStatus(const QString &) override {}
    QWidget *dialogOwner() override { return this; }

    bool serveCommand(TCommand command, QObject *receiver, std::function<void()> handler) override
    {
        QObject *control = commandSource(command);
        if (!control || m_served.contains(control->objectName()))
            return false;
        m_served.insert(control->objectName());
        if (auto *action = qobject_cast<QAction *>(control))
            QObject::connect(action, &QAction::triggered, receiver, [handler] { handler(); });
        else if (auto *b = qobject_cast<QAbstractButton *>(control))
            QObject::connect(b, &QAbstractButton::clicked, receiver, [handler] { handler(); });
        return true;
    }
    QObject *commandSource(TCommand command) const override
    {
        const QString name = commandObjectName(command);
        return name.isEmpty() ? nullptr : findChild<QObject *>(name, Qt::FindDirectChildrenOnly);
    }

    QStringList opened;
    QImage background;
    QString site;
    bool writable = true;

private:
    QString m_appPath;
    std::unique_ptr<TDm> m_store;
    QSet<QString> m_served;
};
