// The update window "frmSjj": "软件升级中..." with a moving bar while the
// browsers are ended and the new one is fetched, then the outcome with "确定"
// and the close button.
#pragma once

#include "updater/UpdateJob.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class PicturePanel;
class SkinProgressBar;
class QAbstractButton;

namespace SjjTexts {
inline const QString working = QStringLiteral("软件升级中...");
inline const QString done = QStringLiteral("软件升级完毕!");
inline const QString network = QStringLiteral("网络问题，无法升级！");
inline const QString unwritable = QStringLiteral("程序目录不可写，请用系统的软件管理升级。");
inline const QString diskFull = QStringLiteral("磁盘空间不足，无法升级！");
inline const QString failed = QStringLiteral("升级失败，仍为原版本！");
} // namespace SjjTexts

struct SjjTimings {
    int t2 = 2000;  // from the start to the animation
    int t1 = 300;   // one step of the bar
    int t3 = 1000;  // from the animation to the update
};

class TfrmSjj : public QWidget
{
    Q_OBJECT
public:
    using Timings = SjjTimings;

    explicit TfrmSjj(const QString &programFolder, Timings timings = Timings());

    // The work the window shows; owned by the caller. Set before showing.
    void setJob(TUpdateJob *job);
    // The program folder refuses new files: nothing is ended or changed, the
    // window says so.
    void setFolderUnwritable();

    // Seams for tests: how the browser is started and how the program ends.
    std::function<void(const QString &program)> startProgram;
    std::function<void()> endProgram;

    PicturePanel *imgP = nullptr;
    QLabel *labTs = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Image2 = nullptr;
    SkinProgressBar *par = nullptr;
    QAbstractButton *bbtnOk = nullptr;
    QAbstractButton *btnc = nullptr;
    QTimer *T1 = nullptr;
    QTimer *T2 = nullptr;
    QTimer *T3 = nullptr;

    void FormShow();
    void T2Timer();
    void T1Timer();
    void T3Timer();
    void bbtnOkClick();
    void btncClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void jobFinished(TUpdateJob::Outcome outcome, const QString &detail);
    void showOutcome(const QString &text);

    QString m_folder;
    QPointer<TUpdateJob> m_job;
    bool m_unwritable = false;
    bool m_shown = false;
};
