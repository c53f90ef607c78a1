#pragma once

#include <QString>

namespace tarsio {

// Why a strictly typed payload did not decode: the first member that was missing, null or of
// another JSON kind, or a value the record cannot do without. `path` names the member
// ("question.answers[1].id"); for `failToDecode` it names the record's field.
struct DecodingFailure {
    enum class Kind { keyNotFound, valueNotFound, typeMismatch, failToDecode };
    Kind kind = Kind::keyNotFound;
    QString path;

    static DecodingFailure failToDecode(QString field) { return {Kind::failToDecode, std::move(field)}; }
    QString description() const;
    bool operator==(const DecodingFailure&) const = default;
};

}  // namespace tarsio
