#pragma once

#include <QString>
#include <QStringList>

#include "core/contracts/OptionFlags.h"

class IniFile;

// What the settings file holds, as plain values: the options, the window's placement, the widths of the
// left panel and of the record grid's name column, the read-only switch and the recent lists. The main
// window collects these from its widgets before a save and applies them after a load; reading and
// writing the file needs no widget.
struct Settings {
    OptionFlags Options;

    // The window's normal bounds and its state: 0 normal, 1 minimised, 2 maximised.
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    int WindowState = 0;
    // False while the window is minimised, maximised or full screen: its bounds are then not its
    // normal ones and are not written.
    bool BoundsKnown = true;

    int PanelWidth = 224;      // the left panel
    int NameColumnWidth = 100; // the record grid's name column
    bool ReadOnly = false;

    QStringList RecentFiles; // File1, File2, ... of the local list, empty entries included
    QStringList RecentHttpFiles;
    QStringList RecentFtpFiles;

    // Reads every value in one pass over the file. The options take their defaults when missing; the
    // placement and the widths keep what this holds; the recent lists are replaced by the file's
    // (`localCount` entries of the local list).
    void Load(IniFile& ini, int localCount);
    // Writes every value in one atomic write. A minimised window is written as normal, a maximised one
    // keeps its last normal bounds. False when a value could not be written; `error` then gets the
    // first reason, and the other values are written all the same.
    bool Save(IniFile& ini, QString* error) const;

    // Appends the value of every key of the section, in file order, whatever the keys are called.
    static void ReadRecentList(const IniFile& ini, QStringList& list, const QString& section);
    // Writes at most the first ten entries as File1, File2, ...; the section is not cleared first.
    // False when an entry could not be written; `firstError` then gets the first reason.
    static bool WriteRecentList(IniFile& ini, const QStringList& list, const QString& section,
                                QString* firstError = nullptr);
};
