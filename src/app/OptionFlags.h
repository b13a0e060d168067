#pragma once

// The option flags, named by their keys in the settings file; every one defaults to on but
// `SilneSzyfrowanie`, whose files older copies of the program cannot read.
struct OptionFlags {
    bool WczytajOstatniPlik = true;
    bool OtworzPoEksporcie = true;
    bool MinimalizujDoTraya = true;
    bool PrzywrocPoMiniboxie = true;
    bool BlokujKopieProgramu = true;
    bool SzyfrowaniePlikow = true;
    bool SilneSzyfrowanie = false; // a protected save writes the strong form instead
    bool ZapamietajPlikiHTTP = true;
    bool ZapamietajPlikiFTP = true;
};
