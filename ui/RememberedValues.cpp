#include "RememberedValues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSettings>

#include <optional>

RememberedValues::RememberedValues(QString statePath, QString earlierPath)
    : m_statePath(std::move(statePath)), m_earlierPath(std::move(earlierPath))
{
}

void RememberedValues::bind(QLineEdit* edit, const QString& key, const QString& initial,
                            const QString& fallbackKey)
{
    m_bindings.push_back({Kind::Text, edit, key, fallbackKey, initial});
}

void RememberedValues::bind(QCheckBox* box, const QString& key, bool initial,
                            const QString& fallbackKey)
{
    m_bindings.push_back({Kind::Checked, box, key, fallbackKey, initial});
}

void RememberedValues::bindText(QComboBox* box, const QString& key, const QString& initial,
                                int otherwise, const QString& fallbackKey)
{
    m_bindings.push_back({Kind::ItemText, box, key, fallbackKey, initial, otherwise});
}

void RememberedValues::bindData(QComboBox* box, const QString& key, const QVariant& initial,
                                int otherwise, const QString& fallbackKey)
{
    m_bindings.push_back({Kind::ItemData, box, key, fallbackKey, initial, otherwise});
}

void RememberedValues::load() const
{
    const QSettings state(m_statePath, QSettings::IniFormat);
    std::optional<QSettings> earlier;
    if (!m_earlierPath.isEmpty())
        earlier.emplace(m_earlierPath, QSettings::IniFormat);
    for (const Binding& b : m_bindings) {
        QVariant value = b.initial;
        if (state.contains(b.key))
            value = state.value(b.key);
        else if (!b.fallbackKey.isEmpty() && state.contains(b.fallbackKey))
            value = state.value(b.fallbackKey);
        else if (earlier && earlier->contains(b.key))
            value = earlier->value(b.key);
        switch (b.kind) {
        case Kind::Text:
            static_cast<QLineEdit*>(b.control)->setText(value.toString());
            break;
        case Kind::Checked:
            static_cast<QCheckBox*>(b.control)->setChecked(value.toBool());
            break;
        case Kind::ItemText: {
            auto* box = static_cast<QComboBox*>(b.control);
            const int index = box->findText(value.toString());
            box->setCurrentIndex(index >= 0 ? index : b.otherwise);
            break;
        }
        case Kind::ItemData: {
            auto* box = static_cast<QComboBox*>(b.control);
            const int index = box->findData(value);
            box->setCurrentIndex(index >= 0 ? index : b.otherwise);
            break;
        }
        }
    }
}

bool RememberedValues::save() const
{
    QSettings file(m_statePath, QSettings::IniFormat);
    for (const Binding& b : m_bindings) {
        switch (b.kind) {
        case Kind::Text:
            file.setValue(b.key, static_cast<QLineEdit*>(b.control)->text());
            break;
        case Kind::Checked:
            file.setValue(b.key, static_cast<QCheckBox*>(b.control)->isChecked());
            break;
        case Kind::ItemText:
            file.setValue(b.key, static_cast<QComboBox*>(b.control)->currentText());
            break;
        case Kind::ItemData:
            file.setValue(b.key, static_cast<QComboBox*>(b.control)->currentData());
            break;
        }
    }
    file.sync();
    return file.status() == QSettings::NoError;
}
