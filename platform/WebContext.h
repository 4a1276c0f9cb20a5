#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWebEngineProfile;
class WebDialogs;

// What the browser controls of one web profile share: the profile, the dialogs
// their pages ask through, and the texts the controls show by themselves. One
// per profile, made by whoever owns the profile and handed to each control.
class WebContext : public QObject
{
    Q_OBJECT
public:
    // Status texts a control shows by itself; %1 is the address.
    struct StatusTexts {
        QString loading = QStringLiteral("Opening %1 ...");
        QString done = QStringLiteral("Done");
    };
    // The page shown in place of one whose renderer died; %1 is the address
    // of the page that was lost.
    struct CrashTexts {
        QString title = QStringLiteral("The page stopped");
        QString message = QStringLiteral("The process showing this page ended unexpectedly.");
        QString reload = QStringLiteral("Reload %1");
    };

    // profile is not owned and must outlive the controls.
    explicit WebContext(QWebEngineProfile *profile, QObject *parent = nullptr);

    QWebEngineProfile *profile() const { return m_profile; }

    // The dialogs the controls ask through (not owned); none, or gone: every
    // question is answered "no" and nothing is shown.
    void setDialogs(WebDialogs *dialogs);
    WebDialogs *dialogs() const;

    void setStatusTexts(const StatusTexts &texts) { m_statusTexts = texts; }
    const StatusTexts &statusTexts() const { return m_statusTexts; }
    void setCrashTexts(const CrashTexts &texts) { m_crashTexts = texts; }
    const CrashTexts &crashTexts() const { return m_crashTexts; }

private:
    QWebEngineProfile *m_profile;
    WebDialogs *m_dialogs = nullptr;
    StatusTexts m_statusTexts;
    CrashTexts m_crashTexts;
};
