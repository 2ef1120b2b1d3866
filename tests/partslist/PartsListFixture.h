#pragma once

#include <QString>

// A catalogue of CAK45 chips for choosing parts, all 片式 (CWR) rated to 125 ℃, with the cases'
// outlines (mm) of the sizes table:
//   B 3.4×2.6×1.8  C 5.8×3.2×2.5  E 7.3×4.3×2.8  H 7.3×4.3×4.1  (length and width ±0.2 in B,
//   ±0.3 in the others; height ±0.2 in B, ±0.3 in the others)
//   1: 10 µF 16 V B 军品级 5.00     2: 10 µF 16 V B 民品级 1.00
//   3: 10 µF 25 V C 工业级 no price 4: 10 µF 35 V E 七专级 3.00
//   5: 22 µF 6.3 V B 军品级 2.00     6: 10 µF 50 V H 民品级 0.50
// and of 47 µF, with a CAK45-1 series (CAK45's C outline) whose name begins with CAK45's:
//   11: CAK45 6.3 V B 工业级 2.00 (fails at 5 V)   12: CAK45 16 V C 工业级 3.00
//   13: CAK45-1 16 V C 军品级 4.00   14: CAK45-1 16 V C 工业级 1.50   15: CAK45 16 V B 工业级 1.00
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

// Lists that name their parts, over the 47 µF parts, with model and grade columns:
//   C1 CAK45-1 16 V C 军品级 (13)   C2 CAK45-1 16 V C, grade open (13 or 14 by preference)
//   C3 CAK45 6.3 V B 工业级 (11, fails; 15 passes in its place)
//   C4 another maker's TAJC476K016RNJ, 16 V C   C5 "cak45" 16 V B (15)
extern const char kListedListCsv[];
// and by ordering codes in the value column:
//   C1 CAK45-1-C-16V-47μF-K (13 or 14)   C2 CAK45-B-6.3V-476-M (11, fails: 15)
//   C3,C4 CAK45-C-16V-476-K (12)   C5 XYZ45-B-16V-47uF-K (no such model: chosen, 15)
extern const char kOrderingCodesCsv[];
