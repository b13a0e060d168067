#pragma once

// The option flags, named by their keys in the settings file; every one defaults to on.
struct OptionFlags {
    bool WczytajOstatniPlik = true;
    bool OtworzPoEksporcie = true;
    bool MinimalizujDoTraya = true;
    bool PrzywrocPoMiniboxie = true;
    bool BlokujKopieProgramu = true;
    bool SzyfrowaniePlikow = true;
    bool SilneSzyfrowanie = true; // a notebook protected for the first time gets the strong form
    bool ZapamietajPlikiHTTP = true;
    bool ZapamietajPlikiFTP = true;
};
