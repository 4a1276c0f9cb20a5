#pragma once

#include <QObject>
#include <QString>

#include <memory>

// The child of parent of type T with this object name: how tests reach the
// main window's controls and menu items. A missing one stops the test with its
// name rather than a null pointer.
template<typename T>
T *named(const QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("%s has no %s named \"%s\"", parent->metaObject()->className(), T::staticMetaObject.className(), name);
    return found;
}

template<typename T, typename O>
T *named(const std::unique_ptr<O> &parent, const char *name)
{
    return named<T>(parent.get(), name);
}

template<typename T>
T *named(const QObject &parent, const char *name)
{
    return named<T>(&parent, name);
}
