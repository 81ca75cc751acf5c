#pragma once

// The module list: what the server reports right after sign-in about the
// account's service modules (the timestamps of its lists among them) and a
// number of account properties. Values are kept as texts.

#include <QString>
#include <array>

namespace pintaro {

class TManage
{
public:
    static constexpr int FieldCount = 101;

    // The element names of the fields, in their fixed order.
    static const std::array<const char16_t *, FieldCount> &FieldNames();
    static int IndexOf(const QString &element); // -1 when it is not a field

    QString Field(int index) const { return m_fields[size_t(index)]; }
    // The field of that element; empty for an unknown name.
    QString Value(const QString &element) const;

    void ClearModules();
    void LoadModules(const QString &reply);

    int SmsBindState = 0; // 0, 1 or 2; kept by the SMS binding, not cleared here

private:
    std::array<QString, FieldCount> m_fields;
};

} // namespace pintaro
