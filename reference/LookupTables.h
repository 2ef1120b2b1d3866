#pragma once

// One item of a look-up list on the selection-guide page and the answer its
// label shows when the item is picked.
struct LookupRow
{
    const char16_t* item;
    const char16_t* answer;
};

// ComboBox5 → lab31: imperial (EIA) package code to metric size.
inline constexpr int kPackageSizeCount = 8;
extern const LookupRow kPackageSizes[kPackageSizeCount];

// ComboBox7 → lab36: voltage code letter to rated voltage.
inline constexpr int kVoltageCodeCount = 12;
extern const LookupRow kVoltageCodes[kVoltageCodeCount];

// ComboBox6 → lab34: type symbol of the Chinese designation to capacitor kind.
inline constexpr int kCapacitorSymbolCount = 18;
extern const LookupRow kCapacitorSymbols[kCapacitorSymbolCount];
