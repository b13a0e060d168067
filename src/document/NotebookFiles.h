#pragma once

#include <QString>

class TForm_1VLM;

// The road between a location and the notebook held by the main window: the File commands and the
// operations the rest of the program calls to open or save a notebook.
class NotebookFiles {
public:
    explicit NotebookFiles(TForm_1VLM& form);

    void aNowyExecute();
    // Applies the ticked state of `aTylkoDoOdczytu` to the tree and the notes editor.
    void aTylkoDoOdczytuExecute(bool fromUser);
    // False when the user cancels, or when the save the user asked for did not take place.
    bool QuerySaveChanges();
    bool aZapiszExecute();
    void OpenLocation(const QString& location, const QString& password);
    void RememberRecentFile(const QString& location);

private:
    TForm_1VLM& m_form;
};
