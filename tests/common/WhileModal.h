// Runs trigger, which opens a modal window (and may wait in it), hands the
// window to inspect once it is shown, then closes it: a dialog is rejected,
// any other window closed. Fails the test when no modal window came within
// timeoutMs.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QtTest>

#include <functional>

inline void whileModal(const std::function<void()> &trigger, const std::function<void(QWidget *)> &inspect,
                       int timeoutMs)
{
    bool seen = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || seen || !modal->isVisible())
            return;
        seen = true;
        inspect(modal);
        if (auto *d = qobject_cast<QDialog *>(modal))
            d->reject();
        else
            modal->close();
    });
    poll.start();
    trigger();
    QTRY_VERIFY_WITH_TIMEOUT(seen, timeoutMs);
}
