/*
 * Keeps the open notebook's modified flag, source kind, location and password, each setter
 * emitting its change signal only when the value actually differs.
 */
#include "NotebookSession.h"

NotebookSession::NotebookSession(QObject* parent) : QObject(parent) {}

void NotebookSession::SetModified(bool modified) {
    if (m_modified != modified) {
        m_modified = modified;
        emit modifiedChanged(modified);
    }
}

void NotebookSession::SetSourceKind(const QString& kind) {
    if (m_sourceKind != kind) {
        m_sourceKind = kind;
        emit sourceKindChanged(kind);
    }
}

void NotebookSession::SetLocation(const QString& location) {
    if (m_location != location) {
        m_location = location;
        emit locationChanged(location);
    }
}

void NotebookSession::SetPassword(const QString& password) {
    if (m_password != password) {
        m_password = password;
        emit passwordChanged();
    }
}

// Each setter fires only if its field was not already empty.
void NotebookSession::ClearSource() {
    SetSourceKind(QString());
    SetLocation(QString());
    SetPassword(QString());
}
