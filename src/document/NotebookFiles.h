#pragma once

#include <QString>

#include "NotebookFormat.h"

class TForm_1VLM;

// The road between a location and the notebook held by the main window: the File commands, the
// recent-files menu and the operations the rest of the program calls to open or save a notebook.
class NotebookFiles {
public:
    explicit NotebookFiles(TForm_1VLM& form);

    // "Pliki VLM|*.vlm|Wszystkie pliki|*.*", the filter of both file dialogs.
    static const QString kFileFilter;
    static const QString kDefaultExtension;

    void aNowyExecute();
    void aOtworzExecute();
    // True only when the notebook was written.
    bool aZapiszExecute();
    bool aZapiszJakoExecute();
    // Applies the ticked state of `aTylkoDoOdczytu` to the tree and the notes editor.
    void aTylkoDoOdczytuExecute(bool fromUser);

    // False when the user cancels, or when the save the user asked for did not take place, so that
    // the pending action never drops unsaved changes.
    bool QuerySaveChanges();
    void OpenLocation(const QString& location, const QString& password);
    // True when the notebook was written; on failure the file on disk and the state stay as they were.
    bool SaveToLocation(const QString& location, const QString& password);
    void RememberRecentFile(const QString& location);

    // The recent-files menu is about to drop down.
    void popmenuOtworzPopup();
    // A recent-files item (0 … 9) was clicked.
    void pmOtworzPlikX_OnClick(int index);

    // What the password dialog gives, in the form the file format asks for it.
    NotebookFormat::AskPasswordFn PasswordAsker();

private:
    // HTTP and FTP go through the transfer dialog, which the program does not have yet.
    bool RefuseRemote(const QString& kind, const QString& location);
    void Refresh();

    TForm_1VLM& m_form;
};
