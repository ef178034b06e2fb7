#pragma once
// Values of the check-expression evaluator: a small variant of numbers, texts,
// Booleans and date-times with the arithmetic the evaluator applies to them.
// Number literals are reals; comparisons and the integer operators give integers.
// Text to number and number to text never depend on the C locale: "." and ","
// both read as the decimal separator, "." is written.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace irt {

struct TExprNull {
    bool operator==(const TExprNull&) const = default;
};

// Days since 30 December 1899; the fraction is the time of day.
struct TExprDateTime {
    double Days = 0;
    bool operator==(const TExprDateTime&) const = default;
};

// monostate is the empty value that unknown names give.
using TExprValue = std::variant<std::monostate, TExprNull, bool, int64_t, double, std::string, TExprDateTime>;

// A failure of an expression: a value that has no needed reading, a division
// or MOD by zero, a shift outside 0..63, a result outside the number range.
class EExprError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Non-throwing readings of a value, false when there is none.
// Text: numbers with up to 15 significant digits, "True"/"False", an empty text
// for the empty and the null value; dates as yyyy-mm-dd, times as hh:nn:ss.
bool ExprValueToText(const TExprValue& V, std::string& Text);
// The empty value reads as 0, TRUE as -1; a null value and a text that is not a number fail.
bool ExprValueToReal(const TExprValue& V, double& Real);
// Reals are rounded to the nearest integer, halves to even; beyond 64 bits fails.
bool ExprValueToInt64(const TExprValue& V, int64_t& Int);
// The low 32 bits of ExprValueToInt64, as a check element sends them.
bool ExprValueToInt32(const TExprValue& V, int32_t& Int);

// Number text: optional sign, digits with "." or "," as decimal separator, optional exponent.
bool TextToReal(std::string_view Text, double& Real);
// General format with 15 significant digits; exponent form below 1e-5 and from 1e15.
std::string RealToText(double Real);
// yyyy-m-d (separator "-", "/" or ".") and h:n or h:n:s, 24-hour.
bool TextToDate(std::string_view Text, double& Days);
bool TextToTime(std::string_view Text, double& Days);

// Operations of the evaluator; they throw EExprError.
namespace ExprOps {

TExprValue Add(const TExprValue& A, const TExprValue& B); // texts are joined
TExprValue Subtract(const TExprValue& A, const TExprValue& B);
TExprValue Multiply(const TExprValue& A, const TExprValue& B);
TExprValue Divide(const TExprValue& A, const TExprValue& B); // real division; fails for a right operand of 0
TExprValue Mod(const TExprValue& A, const TExprValue& B);
TExprValue And(const TExprValue& A, const TExprValue& B);
TExprValue Or(const TExprValue& A, const TExprValue& B);
TExprValue Xor(const TExprValue& A, const TExprValue& B);
TExprValue Shl(const TExprValue& A, const TExprValue& B);
TExprValue Shr(const TExprValue& A, const TExprValue& B); // logical, on the 64 bits
// <0, 0, >0; texts compare byte by byte with texts, everything else as numbers.
int Compare(const TExprValue& A, const TExprValue& B);

TExprValue Negate(const TExprValue& A);
TExprValue Not(const TExprValue& A); // integer 1 for a value equal to 0, else 0
TExprValue Round(const TExprValue& A);
TExprValue Int(const TExprValue& A);
TExprValue Frac(const TExprValue& A);
TExprValue Str(const TExprValue& A);

} // namespace ExprOps

} // namespace irt
