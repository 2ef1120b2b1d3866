#include "LookupTables.h"

// The package look-up of the selection-guide page.
const LookupRow kPackageSizes[kPackageSizeCount] = {
    {u"0201", u"0.5mm x 0.2mm"}, {u"0402", u"1.0mm x 0.5mm"}, {u"0603", u"1.6mm x 0.8mm"},
    {u"0805", u"2.0mm x 1.2mm"}, {u"1206", u"3.2mm x 1.6mm"}, {u"1210", u"3.2mm x 2.5mm"},
    {u"1812", u"4.5mm x 3.2mm"}, {u"2225", u"5.6mm x 6.5mm"},
};

// The voltage-code look-up; V and Z stand after K although their voltages do not.
const LookupRow kVoltageCodes[kVoltageCodeCount] = {
    {u"A", u"1V"},   {u"B", u"1.25V"}, {u"C", u"1.6V"}, {u"D", u"2.0V"},
    {u"E", u"2.5V"}, {u"F", u"3.15V"}, {u"G", u"4.0V"}, {u"H", u"5.0V"},
    {u"J", u"6.3V"}, {u"K", u"8.0V"},  {u"V", u"3.5V"}, {u"Z", u"9.0V"},
};

// The capacitor-symbol look-up; two items carry two symbols each.
const LookupRow kCapacitorSymbols[kCapacitorSymbolCount] = {
    {u"CA", u"钽电解电容"},
    {u"CB", u"聚丙乙烯等非极性薄膜电容"},
    {u"CBB", u"聚丙烯电容"},
    {u"CC", u"高频陶瓷电容"},
    {u"CD", u"铝电解电容"},
    {u"CE", u"其他材料电解"},
    {u"CG", u"合金电解电容"},
    {u"CH", u"纸膜复合电容"},
    {u"CI", u"玻璃铀电容"},
    {u"CJ", u"金属化纸介电容"},
    {u"CL", u"聚酯等极性有机薄膜电容"},
    {u"CN", u"铌电解电容"},
    {u"CO", u"玻璃膜电容"},
    {u"CQ", u"漆膜电容"},
    {u"CS,CT", u"低频陶瓷电容"},
    {u"CV,CX", u"云母纸介电容"},
    {u"CY", u"云母电容"},
    {u"CZ", u"纸介电容"},
};
