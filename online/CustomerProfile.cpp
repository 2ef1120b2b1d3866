#include "CustomerProfile.h"

#include "ProfileFile.h"
#include "RunDirectory.h"

namespace {
// The profile's keys, in the order of the form's boxes.
const char* const kProfileKeys[] = {"name",  "unit", "address", "zipcode",
                                    "phone", "fax",  "mphone",  "email"};
const QString kSection = QStringLiteral("info");
} // namespace

QString customerProfilePath()
{
    return dataPath(QStringLiteral("\\config.ini"));
}

QStringList readCustomerProfile(const QString& path)
{
    ProfileFile file(path);
    file.load();
    QStringList values;
    for (const char* key : kProfileKeys)
        values << file.value(kSection, QLatin1String(key));
    return values;
}

bool writeCustomerProfile(const QString& path, const QStringList& values)
{
    ProfileFile file(path);
    file.load();
    for (int i = 0; i < int(std::size(kProfileKeys)); ++i)
        file.setValue(kSection, QLatin1String(kProfileKeys[i]), values.value(i));
    return file.save();
}
