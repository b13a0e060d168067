#pragma once

#include "core/remote/Locations.h"
#include "core/secrets/SecretText.h"

#include <QObject>
#include <QString>

#include <pugixml.hpp>

// What the program knows about the notebook being worked on: whether it has unsaved changes, where it
// came from and the password that protects it. The setters announce a change only when the value really
// changes, so the window can refresh its caption and status bar from the signals alone.
//
// `RootNode` and `CurrentNode` are plain: they follow the document and the tree's selection, and nothing
// shows them directly.
class NotebookSession : public QObject {
    Q_OBJECT

public:
    explicit NotebookSession(QObject* parent = nullptr);
    ~NotebookSession() override;

    bool Modified() const { return m_modified; }
    // Local, Http, Ftp, or None for a notebook never saved.
    Locations::Kind SourceKind() const { return m_sourceKind; }
    // Path or URL of the open notebook; empty for a new one.
    const QString& Location() const { return m_location; }
    // False: the notebook is stored as plain XML.
    bool HasPassword() const { return !m_password.IsEmpty(); }
    // A copy of the password for the one use that needs it (a save, a comparison): let it go soon. The
    // session keeps it in locked memory (SecretText).
    QString Password() const { return m_password.Text(); }
    // The notebook was read from, or last written in, the strong form: it is saved strong again whatever
    // the option says, so it is never weakened behind the user's back.
    bool StrongForm() const { return m_strongForm; }

    void SetModified(bool modified);
    void SetSourceKind(Locations::Kind kind);
    void SetLocation(const QString& location);
    // The password replaced is wiped from memory. While there is one, the process cannot be dumped or
    // traced by other processes of the user.
    void SetPassword(const QString& password);
    void SetStrongForm(bool strong) { m_strongForm = strong; }
    // Forgets where the notebook came from: a new notebook.
    void ClearSource();

    pugi::xml_node RootNode;
    pugi::xml_node CurrentNode;

signals:
    void modifiedChanged(bool modified);
    void sourceKindChanged(Locations::Kind kind);
    void locationChanged(const QString& location);
    void passwordChanged();

private:
    bool m_modified = false;
    Locations::Kind m_sourceKind = Locations::Kind::None;
    QString m_location;
    SecretText m_password;
    bool m_strongForm = false;
};
