#pragma once

#include <QString>

// A catalogue of CAK45 chips for choosing parts, all 片式 (CWR) rated to 125 ℃, with the cases'
// outlines (mm) of the sizes table:
//   B 3.4×2.6×1.8  C 5.8×3.2×2.5  E 7.3×4.3×2.8  H 7.3×4.3×4.1  (length and width ±0.2 in B,
//   ±0.3 in the others; height ±0.2 in B, ±0.3 in the others)
//   1: 10 µF 16 V B 军品级 5.00     2: 10 µF 16 V B 民品级 1.00
//   3: 10 µF 25 V C 工业级 no price 4: 10 µF 35 V E 七专级 3.00
//   5: 22 µF 6.3 V B 军品级 2.00     6: 10 µF 50 V H 民品级 0.50
bool createPartsCatalogue(const QString& path);

// The same catalogue with `count` more 10 µF 16 V B-case 民品级 CAK45 parts, ids from 100, each
// priced by the SQL expression `price` of its id `i`.
bool createPartsCatalogueWithMore(const QString& path, int count, const char* price);

// A KiCad-style list over it (UTF-8 CSV) with a working voltage column:
//   C1,C2 10uF ×2 (no footprint)    C10 22uF B ×1 at 12 V (only a 6.3 V part: none passes)
//   C11 4.7uF ×1 (not in the catalogue) C12 10uF 6032 ×1 (case C: product 3, no price)
//   C13 10uF 7343-31 ×3 (case E, H is too tall)   C14 "uF" (unreadable)   R1 (set aside)
extern const char kPartsListCsv[];

// A list as it comes from a design office and its buyers, over the same catalogue:
//   C1,C2 10uF ×2    C3 10uF B marked DNP    C4 22uF B with a quantity of 0
//   C10,C11,C12 10uF B with a quantity of 2
extern const char kMarkedListCsv[];
