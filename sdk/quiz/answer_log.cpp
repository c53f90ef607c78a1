/*
 * Converts raw integers to the answer enums and back, names each enum value, and reads and writes
 * AnswerLog through the keyed coders. A raw value that matches none of the listed cases reads as
 * no value.
 */
#include <tarsio/quiz/answer_log.h>

#include <QVariantList>

namespace tarsio {

namespace {

template <class E>
std::optional<E> fromRaw(qint64 raw, std::initializer_list<E> cases) {
    // A linear scan of the listed cases returns the first one whose raw value matches.
    for (E value : cases) {
        if (static_cast<qint64>(value) == raw) return value;
    }
    return std::nullopt;
}

}  // namespace

std::optional<AnswerChoice> answerChoiceFromRawValue(qint64 raw) {
    return fromRaw(raw, {AnswerChoice::A, AnswerChoice::B, AnswerChoice::C});
}

std::optional<AnswerResult> answerResultFromRawValue(qint64 raw) {
    return fromRaw(raw, {AnswerResult::missed, AnswerResult::correct, AnswerResult::incorrect});
}

std::optional<AnswerHelper> answerHelperFromRawValue(qint64 raw) {
    return fromRaw(raw, {AnswerHelper::extraLife, AnswerHelper::wrongKiller});
}

QString name(AnswerChoice value) {
    switch (value) {
        case AnswerChoice::A:
            return QStringLiteral("A");
        case AnswerChoice::B:
            return QStringLiteral("B");
        case AnswerChoice::C:
            return QStringLiteral("C");
    }
    // This is reached only for a value outside the named cases, and it gives an empty string.
    return {};
}

QString name(AnswerResult value) {
    switch (value) {
        case AnswerResult::missed:
            return QStringLiteral("MISSED");
        case AnswerResult::correct:
            return QStringLiteral("CORRECT");
        case AnswerResult::incorrect:
            return QStringLiteral("INCORRECT");
    }
    return {};
}

QString name(AnswerHelper value) {
    switch (value) {
        case AnswerHelper::extraLife:
            return QStringLiteral("EXTRA_LIFE");
        case AnswerHelper::wrongKiller:
            return QStringLiteral("WRONG_KILLER");
    }
    return {};
}

AnswerLog::AnswerLog(std::optional<QString> choiceID, std::optional<AnswerResult> result,
                     std::vector<AnswerHelper> helper)
    : choiceID(std::move(choiceID)), result(result), helper(std::move(helper)) {}

AnswerLog::AnswerLog(const KeyedUnarchiver& coder) {
    choiceID = coder.decodeText(QLatin1String(choiceIDKey));
    // A missing result, or one that is no integer, reads as raw value 0: "missed". A record
    // written without a result therefore reads back as missed; an integer that names no result
    // reads as none.
    result = answerResultFromRawValue(coder.decodeInteger(QLatin1String(resultKey)).value_or(0));
    // A missing list reads as empty. Unknown helper values are dropped and the rest keep their
    // order.
    for (qint64 raw : coder.decodeIntegerList(QLatin1String(helperKey)).value_or(QList<qint64>())) {
        if (const auto value = answerHelperFromRawValue(raw)) helper.push_back(*value);
    }
}

void AnswerLog::encode(KeyedArchiver& coder) const {
    // A missing choiceID or result is left out of the archive. The helper list is always written,
    // even when it is empty.
    if (choiceID) coder.encodeObject(*choiceID, QLatin1String(choiceIDKey));
    if (result) coder.encodeObject(rawValue(*result), QLatin1String(resultKey));
    QVariantList raws;
    for (AnswerHelper value : helper) raws.push_back(rawValue(value));
    coder.encodeObject(raws, QLatin1String(helperKey));
}

}  // namespace tarsio
