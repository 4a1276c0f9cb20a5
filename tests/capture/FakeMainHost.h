// A stand-in for the main window: a plain widget with the capture menu's two
// items and a background picture of its own.
#pragma once

#include "browser/shell/MainHost.h"

#include <QAction>
#include <QImage>
#include <QWidget>

// Answers TMainHost with fixed values: no store, an empty app path and service site, and tab and
// status calls that do nothing. Capture code can then run against a plain widget.
class FakeMainHost : public QWidget, public TMainHost
{
public:
    FakeMainHost()
    {
        // Each action's object name equals its member's name, and commandSource looks actions up
        // by that name.
        MenuItem7 = new QAction(QStringLiteral("全屏"), this);
        MenuItem7->setObjectName(QStringLiteral("MenuItem7"));
        MenuItem8 = new QAction(QStringLiteral("区域"), this);
        MenuItem8->setObjectName(QStringLiteral("MenuItem8"));
        // One flat colour, so a test can tell whether a picture has been set since.
        background = QImage(64, 16, QImage::Format_RGB32);
        background.fill(QColor(0x20, 0x80, 0x40));
        setWindowTitle(QStringLiteral("stand-in main window"));
    }

    TDm *store() const override { return nullptr; }
    void openInNewTab(const QString &) override {}
    QImage backgroundPicture() const override { return background; }
    // Replaces the fill with the given picture, which backgroundPicture then returns.
    void setBackgroundPicture(const PanelPicture &picture) override { background = picture.toImage(); }
    QString appPath() const override { return {}; }
    QString serviceSite() const override { return {}; }
    void showFirstTab() override {}
    void showStatus(const QString &) override {}
    QWidget *dialogOwner() override { return this; }
    // Searches only the two menu items; any other name gives null.
    QObject *commandSource(const QString &name) const override
    {
        for (QAction *a : {MenuItem7, MenuItem8})
            if (a->objectName() == name)
                return a;
        return nullptr;
    }

    QAction *MenuItem7 = nullptr;
    QAction *MenuItem8 = nullptr;
    QImage background;
};
