#include "CaseSizeTable.h"

#include <QStringList>

namespace {

struct CaseSizeRow
{
    int modelSet;
    const char16_t* caseCode;
    bool factoryMark; // the code follows "厂标"
    const char16_t* text;
};

// Model sets of the table below.
const QStringList kModelSets[] = {
    {QStringLiteral("CAK45"), QStringLiteral("CAK45A"), QStringLiteral("GCA45"),
     QStringLiteral("GCA45A"), QStringLiteral("CA45"), QStringLiteral("CA45A")},
    {QStringLiteral("CAK48"), QStringLiteral("CAK48A")},
    {QStringLiteral("CAK45L")},
    {QStringLiteral("CAK"), QStringLiteral("CAK56A"), QStringLiteral("GCA56"),
     QStringLiteral("GCA56A"), QStringLiteral("GCA")},
    {QStringLiteral("CAK-1"), QStringLiteral("CAK56B")},
    {QStringLiteral("CA"), QStringLiteral("CA-1")},
    {QStringLiteral("CAK-8"), QStringLiteral("CAK-8A"), QStringLiteral("CA-8"),
     QStringLiteral("CA-8A")},
    {QStringLiteral("CAK70")},
    {QStringLiteral("CAK72A"), QStringLiteral("GCA411C")},
};

// The status text of a case: model set, case code, whether the code carries the
// factory mark, and what follows the code.
const CaseSizeRow kCaseSizeRows[] = {
    {0, u"A", false, u"壳 尺寸：3.2mm×1.6mm×1.6mm （L×W1×H），双击选中项查看图例。"},
    {0, u"B", false, u"壳 尺寸：3.4mm×2.6mm×1.8mm （L×W1×H），双击选中项查看图例。"},
    {0, u"C", false, u"壳 尺寸：5.8mm×3.2mm×2.5mm （L×W1×H），双击选中项查看图例。"},
    {0, u"E", false, u"壳 尺寸：7.3mm×4.3mm×2.8mm （L×W1×H），双击选中项查看图例。"},
    {0, u"H", false, u"壳 尺寸：7.3mm×4.3mm×4.1mm （L×W1×H），双击选中项查看图例。"},
    {0, u"F", false, u"壳 尺寸：7.3mm×6.0mm×3.6mm （L×W1×H），双击选中项查看图例。"},
    {0, u"G", false, u"壳 尺寸：8.5mm×7.5mm×4.5mm （L×W1×H），双击选中项查看图例。"},
    {1, u"C", true, u"壳 尺寸：11mm×9mm×4.5mm （L×W1×H），双击选中项查看图例。"},
    {1, u"D", true, u"壳 尺寸：11mm×12.5mm×5.5mm （L×W1×H），双击选中项查看图例。"},
    {2, u"C", true, u"壳 尺寸：12mm×9mm×9.5mm （L×W×H），双击选中项查看图例。"},
    {2, u"D", true, u"壳 尺寸：12mm×12.5mm×11.5mm （L×W1×H），双击选中项查看图例。"},
    {3, u"1", false,
     u"号壳 尺寸：3.2mm×8mm×0.5mm×0.7g （D×L×d×最大重量（克）），双击选中项查看图例。"},
    {3, u"2", false,
     u"号壳 尺寸：5mm×12mm×0.6mm ×2.3g （D×L×d×最大重量（克）），双击选中项查看图例。"},
    {3, u"3", false,
     u"号壳 尺寸：6mm×14mm×0.6mm×3.0g （D×L×d×最大重量（克）），双击选中项查看图例。"},
    {3, u"4", false,
     u"号壳 尺寸：8mm×14mm×0.8mm×4.0g （D×L×d×最大重量（克）），双击选中项查看图例。"},
    {3, u"5", false,
     u"号壳 尺寸：8mm×22mm×0.8mm×8.0g （D×L×d×最大重量（克）），双击选中项查看图例。"},
    {4, u"1", false, u"号壳 尺寸：3.2mm×6.5mm×0.5mm×0.7g （D×L×d×最大重量（克））"},
    {4, u"2", false,
     u"号壳 尺寸：4.5mm×11mm×0.5mm×2.3g （D×L×d×最大重量（克）），双击选中项查看图例。"},
    {4, u"3", false,
     u"号壳 尺寸：7.0mm×16.5mm×0.65mm×6.5g （D×L×d×最大重量（克）），双击选中项查看图例。"},
    {4, u"4", false,
     u"号壳 尺寸：8.6mm×19mm×0.65mm×11.0g （D×L×d×最大重量（克）），双击选中项查看图例。"},
    {5, u"1", false, u"号壳 双击选中项查看图例。"},
    {5, u"2", false, u"号壳 双击选中项查看图例。"},
    {5, u"3", false, u"号壳 双击选中项查看图例。"},
    {5, u"4", false, u"号壳 双击选中项查看图例。"},
    {5, u"5", false, u"号壳 双击选中项查看图例。"},
    {5, u"6", false, u"号壳 双击选中项查看图例。"},
    {6, u"1", false,
     u"号壳 尺寸：5mm×8mm×0.6mm×2.5g （D×L×d×最大重量（克）），双击选中项查看图例。"},
    {6, u"2", false,
     u"号壳 尺寸：6mm×10mm×0.6mm×3.5g （D×L×d×最大重量（克）），双击选中项查看图例。"},
    {6, u"3", false,
     u"号壳 尺寸：8mm×12mm×0.8mm×6g （D×L×d×最大重量（克）），双击选中项查看图例。"},
    {6, u"4", false,
     u"号壳 尺寸：8mm×14mm×0.8mm×10g （D×L×d×最大重量（克）），双击选中项查看图例。"},
    {7, u"1", false,
     u"号壳 尺寸：3.2mm×13mm×0.4mm×1.5g （D×L×d×最大重量（克）），双击选中项查看图例。"},
    {7, u"2", false,
     u"号壳 尺寸：4.5mm×22mm×0.6mm×4.5g （D×L×d×最大重量（克）），双击选中项查看图例。"},
    {7, u"3", false,
     u"号壳 尺寸：6mm×28mm×0.6mmm×6g （D×L×d×最大重量（克）），双击选中项查看图例。"},
    {7, u"4", false,
     u"号壳 尺寸：8mm×28mm×0.8mm×8g （D×L×d×最大重量（克）），双击选中项查看图例。"},
    {7, u"5", false,
     u"号壳 尺寸：8mm×44mm×0.8mm×15g （D×L×d×最大重量（克）），双击选中项查看图例。"},
    {7, u"6", false,
     u"号壳 尺寸：10mm×44mm×0.8mm×32g （D×L×d×最大重量（克）），双击选中项查看图例。"},
    {8, u"1", false,
     u"号壳 尺寸：3.2mm×8mm×0.4mm×0.7g （D×L×d×最大重量（克）），双击选中项查看图例。"},
    {8, u"2", false,
     u"号壳 尺寸：5mm×12mm×0.6mm×2.5g （D×L×d×最大重量（克）），双击选中项查看图例。"},
    {8, u"3", false,
     u"号壳 尺寸：6mm×14mm×0.6mm×3.5g （D×L×d×最大重量（克）），双击选中项查看图例。"},
    {8, u"4", false,
     u"号壳 尺寸：8mm×14mm×0.8mm×6.0g （D×L×d×最大重量（克）），双击选中项查看图例。"},
    {8, u"5", false,
     u"号壳 尺寸：8mm×22mm×0.8mm×10.0g （D×L×d×最大重量（克）），双击选中项查看图例。"},
    {8, u"6", false,
     u"号壳 尺寸：10mm×22mm×0.6mm×16g （D×L×d×最大重量（克）），双击选中项查看图例。"},
};

} // namespace

std::optional<QString> caseSizeStatus(const QString& model, const QString& caseCode)
{
    for (const CaseSizeRow& row : kCaseSizeRows) {
        if (QStringView(row.caseCode) != caseCode || !kModelSets[row.modelSet].contains(model))
            continue;
        const QString prefix =
            row.factoryMark ? QStringLiteral(" 当前壳号：厂标") : QStringLiteral(" 当前壳号：");
        return prefix + caseCode + QString::fromUtf16(row.text);
    }
    return std::nullopt;
}
