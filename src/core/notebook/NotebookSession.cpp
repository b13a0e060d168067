#include "core/notebook/NotebookSession.h"

#include <sys/prctl.h>

NotebookSession::NotebookSession(QObject* parent) : QObject(parent) {}

NotebookSession::~NotebookSession() = default;

void NotebookSession::SetModified(bool modified) {
    if (m_modified != modified) {
        m_modified = modified;
        emit modifiedChanged(modified);
    }
}

void NotebookSession::SetSourceKind(Locations::Kind kind) {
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
    if (!m_password.Equals(password)) {
        m_password.Assign(password);
        // While a notebook with a password is open, no core dump or debugger of another process of the
        // same user may read it out of memory.
        prctl(PR_SET_DUMPABLE, m_password.IsEmpty() ? 1 : 0, 0, 0, 0);
        emit passwordChanged();
    }
}

void NotebookSession::ClearSource() {
    SetSourceKind(Locations::Kind::None);
    SetLocation(QString());
    SetPassword(QString());
    m_strongForm = false;
}
