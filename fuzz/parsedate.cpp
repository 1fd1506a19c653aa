// ParseDate: the text is parsed as a date of a header, a feed or a file; a date it accepts is
// taken apart again. Its shortcut for the common ISO form must answer what the general reader
// answers: the same date, or a refusal of the same kind.

#include "RUV/RuvDateTime.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzText.h"

#include <optional>

namespace {

// The date, or the message of the refusal.
std::pair<std::optional<TDateTime>, QString> Answer(TDateTime (*Parse)(const QString&), const QString& Text)
{
    try {
        return {Parse(Text), QString()};
    } catch (const Exception& E) {
        return {std::nullopt, E.Message()};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    for (const QString& Text : FuzzTexts(FuzzBytes(Data, Size))) {
        FuzzRun([&] {
            const auto Quick = Answer(&ParseDate, Text);
            const auto General = Answer(&ParseDateByTokens, Text);
            if (Quick != General)
                FuzzFault(qPrintable(QStringLiteral("ParseDate and the general reader differ on \"%1\"").arg(Text)));
            const TDateTime T = ParseDate(Text);
            int Year, Month, Day;
            DecodeDateEx(T, Year, Month, Day);
            FindMonth(Text, Year);
        });
    }
    return 0;
}
