/*
 * Holds one profile and its dialogs; dialogs() never returns null, since it falls back to one
 * static refusing WebDialogs shared by every context.
 */
#include "platform/WebContext.h"

#include "platform/WebDialogs.h"

WebContext::WebContext(QWebEngineProfile *profile, QObject *parent)
    : QObject(parent), m_profile(profile)
{
}

void WebContext::setDialogs(WebDialogs *dialogs)
{
    m_dialogs = dialogs;
}

WebDialogs *WebContext::dialogs() const
{
    // Without dialogs every question is answered "no".
    static WebDialogs refuseAll;
    return m_dialogs ? m_dialogs : &refuseAll;
}
