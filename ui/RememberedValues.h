#pragma once

#include <QString>
#include <QVariant>

#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;

// The values a window keeps in the user's state file for next time: each control bound to its
// key with the value a first run shows, all of them loaded at once and saved at once.
//
// A key the state file lacks is looked up, in turn, under the binding's fallback key in the
// same file (another window's value as this one's default), then in `earlierPath` (the file
// earlier versions kept the values in), then the initial value is taken.
class RememberedValues
{
public:
    explicit RememberedValues(QString statePath, QString earlierPath = {});

    // A line edit's text.
    void bind(QLineEdit* edit, const QString& key, const QString& initial,
              const QString& fallbackKey = {});
    // A check box's state.
    void bind(QCheckBox* box, const QString& key, bool initial, const QString& fallbackKey = {});
    // A combo box kept by the text of its item; one not found shows the item `otherwise`.
    void bindText(QComboBox* box, const QString& key, const QString& initial, int otherwise,
                  const QString& fallbackKey = {});
    // A combo box kept by the data of its item; one not found shows the item `otherwise`.
    void bindData(QComboBox* box, const QString& key, const QVariant& initial, int otherwise,
                  const QString& fallbackKey = {});

    // Puts each value found into its control.
    void load() const;
    // Writes each control's value under its key; false when the file could not be written.
    bool save() const;

    const QString& statePath() const { return m_statePath; }

private:
    enum class Kind
    {
        Text,
        Checked,
        ItemText,
        ItemData
    };
    struct Binding
    {
        Kind kind;
        QObject* control;
        QString key;
        QString fallbackKey;
        QVariant initial;
        int otherwise = 0;
    };

    QString m_statePath;
    QString m_earlierPath;
    std::vector<Binding> m_bindings;
};
