/*
 * Implements the value model of the check-expression evaluator: readings of the variant as text,
 * real and integer, the text forms of numbers, dates and times, and the operators. Most operators
 * refuse a null operand first. Add, Subtract, Multiply and Negate try exact 64-bit integer
 * arithmetic when both sides are empty, Boolean or integer, and otherwise fall back to long double
 * on the real readings. A missing reading or a non-finite result throws EExprError. Dates are day
 * counts from DayZero, converted with calendar arithmetic whose years start on 1 March, so that
 * the leap day falls last.
 */
#include "protocol/ExprValue.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace irt {

namespace {

// 2^63 is exact in long double, so it bounds the int64 range without rounding.
constexpr long double TwoPow63 = 9223372036854775808.0L;

// Trims spaces only, unlike TrimBlanks, so tabs and other control characters stay and then fail
// the parse.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

bool roundToInt64(long double D, int64_t& Out) {
    if (!std::isfinite(D)) return false;
    // Rounds in the current rounding mode, which by default is to nearest with halves to even: 2.5
    // gives 2 and 3.5 gives 4. The range check admits -2^63 and excludes +2^63.
    long double r = std::nearbyint(D);
    if (r < -TwoPow63 || r >= TwoPow63) return false;
    Out = static_cast<int64_t>(r);
    return true;
}

// Days since 1 March of year 0 in the proleptic Gregorian calendar, and back.
constexpr int64_t daysFromCivil(int64_t Y, int64_t M, int64_t D) {
    // January and February count in the previous year, so the year runs March to February and its
    // leap day comes last.
    Y -= M <= 2;
    // Floor division, so negative years fall into the right 400-year era.
    int64_t era = (Y >= 0 ? Y : Y - 399) / 400;
    int64_t yoe = Y - era * 400;
    // Months are renumbered from March = 0, and (153*mp+2)/5 counts the days before them. For
    // example, December (mp 9) gives 275.
    int64_t doy = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 Gregorian years.
    return era * 146097 + doe;
}

void civilFromDays(int64_t Z, int64_t& Y, int64_t& M, int64_t& D) {
    int64_t era = (Z >= 0 ? Z : Z - 146096) / 146097;
    int64_t doe = Z - era * 146097;
    // Removes the leap days inside the era to get the year of era, 0..399.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    D = doy - (153 * mp + 2) / 5 + 1;
    M = mp < 10 ? mp + 3 : mp - 9;
    Y = yoe + era * 400 + (M <= 2);
}

// Day 0 is the zero of the TExprDateTime count; for example, TextToDate("1900-1-2") gives 3.
constexpr int64_t DayZero = daysFromCivil(1899, 12, 30);

bool dateTimeToText(double Days, std::string& Text) {
    // The 3e6 bound keeps the whole-day count well inside int64 before the year check.
    if (!std::isfinite(Days) || std::fabs(Days) > 3.0e6) return false;
    double whole = std::trunc(Days);
    // The fraction is taken without its sign, so -1.25 shows the day of -1 at 06:00:00. A fraction
    // that rounds up to 86400 seconds is held at 23:59:59 rather than rolling into the next day.
    int64_t secs = std::llround(std::fabs(Days - whole) * 86400.0);
    if (secs > 86399) secs = 86399;
    int64_t y, m, d;
    civilFromDays(DayZero + static_cast<int64_t>(whole), y, m, d);
    if (y < 1 || y > 9999) return false;
    char buf[40];
    // Years are limited to 1..9999, so %04d always gives four digits, and the full "yyyy-mm-dd
    // hh:mm:ss" fits the buffer. A time of exactly 0 seconds is left off.
    int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", int(y), int(m), int(d));
    if (secs != 0)
        n += std::snprintf(buf + n, sizeof buf - size_t(n), " %02d:%02d:%02d", int(secs / 3600),
                           int(secs / 60 % 60), int(secs % 60));
    Text.assign(buf, size_t(n));
    return true;
}

// Up to three unsigned decimal fields separated by Sep.
int readFields(std::string_view Text, char Sep, int64_t* Fields, int Max) {
    // Returns the number of fields read. It returns -1 when a field is empty, longer than 6
    // characters or not wholly a number, or when a separator follows the Max-th field, as in
    // "1:2:3:4".
    int count = 0;
    size_t pos = 0;
    while (count < Max) {
        size_t end = Text.find(Sep, pos);
        std::string_view part = Text.substr(pos, end == std::string_view::npos ? end : end - pos);
        if (part.empty() || part.size() > 6) return -1;
        auto [p, ec] = std::from_chars(part.data(), part.data() + part.size(), Fields[count]);
        if (ec != std::errc() || p != part.data() + part.size()) return -1;
        ++count;
        if (end == std::string_view::npos) return count;
        pos = end + 1;
    }
    return -1;
}

bool isTextValue(const TExprValue& V) { return std::holds_alternative<std::string>(V); }
bool isEmptyValue(const TExprValue& V) { return std::holds_alternative<std::monostate>(V); }
bool isDateValue(const TExprValue& V) { return std::holds_alternative<TExprDateTime>(V); }

// Empty, Boolean and integer values take part in integer arithmetic.
bool isIntegral(const TExprValue& V) {
    // The empty value reads as 0 and a Boolean as 0 or -1, so both stay exact in the integer path.
    return isEmptyValue(V) || std::holds_alternative<bool>(V) || std::holds_alternative<int64_t>(V);
}

void refuseNull(const TExprValue& V) {
    if (std::holds_alternative<TExprNull>(V)) throw EExprError("null value in an operation");
}

double needReal(const TExprValue& V) {
    refuseNull(V);
    double r;
    if (!ExprValueToReal(V, r)) throw EExprError("value is not a number");
    return r;
}

int64_t needInt(const TExprValue& V) {
    // A real is rounded half to even through ExprValueToInt64, so 2.5 acts as 2 in the integer
    // operators.
    refuseNull(V);
    int64_t i;
    if (!ExprValueToInt64(V, i)) throw EExprError("value is not a 64-bit integer");
    return i;
}

TExprValue realResult(double R) {
    if (!std::isfinite(R)) throw EExprError("floating-point overflow");
    return R;
}

enum class TArith { Add, Subtract, Multiply };

// Overflow in the integer path falls through to the real path rather than wrapping. For example,
// INT64_MAX + 1 becomes the real 9.223372036854776E18, and True + 1 gives 0. A text operand always
// takes the real path, so "2" * 3 gives the real 6.
TExprValue arithmetic(TArith Op, const TExprValue& A, const TExprValue& B) {
    refuseNull(A);
    refuseNull(B);
    if (isIntegral(A) && isIntegral(B)) {
        int64_t a = needInt(A), b = needInt(B), r;
        bool overflow = Op == TArith::Add        ? __builtin_add_overflow(a, b, &r)
                        : Op == TArith::Subtract ? __builtin_sub_overflow(a, b, &r)
                                                 : __builtin_mul_overflow(a, b, &r);
        if (!overflow) return r;
    }
    long double a = needReal(A), b = needReal(B);
    long double r = Op == TArith::Add ? a + b : Op == TArith::Subtract ? a - b : a * b;
    TExprValue out = realResult(static_cast<double>(r));
    // A date plus a number or a time is a date; the distance of two dates is a number.
    bool dateResult = (Op == TArith::Add && (isDateValue(A) || isDateValue(B))) ||
                      (Op == TArith::Subtract && isDateValue(A) && !isDateValue(B));
    // For example, a date of 2 plus 0.5 gives the date 2.5, while a date minus a date gives a
    // plain real.
    if (dateResult) return TExprDateTime{std::get<double>(out)};
    return out;
}

double snapToInteger(double V) {
    // Snaps values within 1e-10 of an integer, so Int(2.9999999999999) gives 3 and its Frac gives
    // 0.
    double r = std::nearbyint(V);
    return std::fabs(V - r) <= 1e-10 ? r : V;
}

} // namespace

bool TextToReal(std::string_view Text, double& Real) {
    std::string s(trimmed(Text));
    // from_chars reads no "+", so one is stripped here and a second sign after it is refused.
    if (!s.empty() && s[0] == '+') {
        s.erase(0, 1);
        if (s.empty() || s[0] == '-' || s[0] == '+') return false;
    }
    if (s.empty()) return false;
    // "1,5" reads as 1.5, but "1.234,5" becomes "1.234.5" and fails.
    for (char& c : s)
        if (c == ',') c = '.';
    // Only digits, one point, an exponent and signs: no inf, nan or hexadecimal.
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+')) return false;
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // A magnitude beyond double, such as "1e400", makes from_chars report out of range, so the
    // text fails.
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return false;
    Real = v;
    return true;
}

std::string RealToText(double Real) {
    if (std::isnan(Real)) return "NAN";
    if (std::isinf(Real)) return Real > 0 ? "INF" : "-INF";
    if (Real == 0) return "0";
    char buf[64];
    // Fourteen decimals after the first digit give the 15 significant digits. The mantissa digits
    // are then placed by the exponent after trailing zeros are cut. For example, 1234.5 gives
    // digits "12345" with exponent 3, which becomes "1234.5", and 1.5e-6 gives "1.5E-6".
    auto res = std::to_chars(buf, buf + sizeof buf, Real, std::chars_format::scientific, 14);
    std::string_view sci(buf, size_t(res.ptr - buf)); // [-]d.ddddddddddddddde[+-]xx
    bool neg = sci[0] == '-';
    if (neg) sci.remove_prefix(1);
    size_t ePos = sci.find('e');
    std::string digits = std::string(1, sci[0]) + std::string(sci.substr(2, ePos - 2));
    int exp = std::stoi(std::string(sci.substr(ePos + 1)));
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out = neg ? "-" : "";
    if (exp >= 15 || exp < -5) {
        out += digits[0];
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += "E" + std::to_string(exp);
    } else if (exp >= 0) {
        // Pads integer places the digits do not reach; for example, 1.2e5 gives "120000".
        if (digits.size() < size_t(exp) + 1) digits.append(size_t(exp) + 1 - digits.size(), '0');
        out += digits.substr(0, size_t(exp) + 1);
        if (digits.size() > size_t(exp) + 1) out += "." + digits.substr(size_t(exp) + 1);
    } else {
        // Writes -exp-1 zeros after the point; for example, 0.00012 (exponent -4) gives "0.00012".
        out += "0." + std::string(size_t(-exp - 1), '0') + digits;
    }
    return out;
}

bool TextToDate(std::string_view Text, double& Days) {
    Text = trimmed(Text);
    // The first of "-", "/" or "." found becomes the separator for all three fields, so "1900/1/2"
    // reads but "1900-1/2" fails.
    size_t sepPos = Text.find_first_of("-/.");
    if (sepPos == std::string_view::npos) return false;
    int64_t f[3];
    if (readFields(Text, Text[sepPos], f, 3) != 3) return false;
    int64_t y = f[0], m = f[1], d = f[2];
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    // The month length is the distance to the next month's first day, so 29 February passes only
    // in leap years.
    int64_t nextMonth = m == 12 ? daysFromCivil(y + 1, 1, 1) : daysFromCivil(y, m + 1, 1);
    if (d > nextMonth - daysFromCivil(y, m, 1)) return false;
    Days = double(daysFromCivil(y, m, d) - DayZero);
    return true;
}

bool TextToTime(std::string_view Text, double& Days) {
    int64_t f[3] = {0, 0, 0};
    int n = readFields(trimmed(Text), ':', f, 3);
    // The seconds default to 0, so "6:00" gives 0.25.
    if (n < 2 || f[0] > 23 || f[1] > 59 || f[2] > 59) return false;
    Days = double(f[0] * 3600 + f[1] * 60 + f[2]) / 86400.0;
    return true;
}

bool ExprValueToText(const TExprValue& V, std::string& Text) {
    if (auto b = std::get_if<bool>(&V)) {
        Text = *b ? "True" : "False";
    } else if (auto i = std::get_if<int64_t>(&V)) {
        Text = std::to_string(*i);
    } else if (auto r = std::get_if<double>(&V)) {
        Text = RealToText(*r);
    } else if (auto s = std::get_if<std::string>(&V)) {
        Text = *s;
    } else if (auto d = std::get_if<TExprDateTime>(&V)) {
        // Only a date can fail, when its year falls outside 1..9999 or its day count is out of
        // bounds.
        return dateTimeToText(d->Days, Text);
    } else {
        Text.clear(); // empty and null
    }
    return true;
}

bool ExprValueToReal(const TExprValue& V, double& Real) {
    if (std::holds_alternative<TExprNull>(V)) return false;
    if (auto b = std::get_if<bool>(&V)) {
        Real = *b ? -1.0 : 0.0;
    } else if (auto i = std::get_if<int64_t>(&V)) {
        Real = double(*i);
    } else if (auto r = std::get_if<double>(&V)) {
        Real = *r;
    } else if (auto s = std::get_if<std::string>(&V)) {
        return TextToReal(*s, Real);
    } else if (auto d = std::get_if<TExprDateTime>(&V)) {
        Real = d->Days;
    } else {
        Real = 0;
    }
    return true;
}

bool ExprValueToInt64(const TExprValue& V, int64_t& Int) {
    // An int64 is returned directly, so values above 2^53 keep their exact value instead of
    // passing through a double.
    if (auto i = std::get_if<int64_t>(&V)) {
        Int = *i;
        return true;
    }
    double r;
    return ExprValueToReal(V, r) && roundToInt64(r, Int);
}

bool ExprValueToInt32(const TExprValue& V, int32_t& Int) {
    int64_t v;
    if (!ExprValueToInt64(V, v)) return false;
    // The cast through unsigned keeps the low 32 bits; for example, 4294967297 gives 1 and
    // 4294967295 gives -1.
    Int = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
    return true;
}

namespace ExprOps {

TExprValue Add(const TExprValue& A, const TExprValue& B) {
    // Text joins only with text or empty. Text with a number goes to arithmetic, so "2" + 3 gives
    // 5.0 and "a" + 1 throws.
    if (isTextValue(A) && isTextValue(B)) return std::get<std::string>(A) + std::get<std::string>(B);
    if (isTextValue(A) && isEmptyValue(B)) return A;
    if (isTextValue(B) && isEmptyValue(A)) return B;
    if (isEmptyValue(A) && isEmptyValue(B)) return std::monostate{};
    return arithmetic(TArith::Add, A, B);
}

TExprValue Subtract(const TExprValue& A, const TExprValue& B) { return arithmetic(TArith::Subtract, A, B); }

TExprValue Multiply(const TExprValue& A, const TExprValue& B) { return arithmetic(TArith::Multiply, A, B); }

TExprValue Divide(const TExprValue& A, const TExprValue& B) {
    // Always real division; for example, 7 / 2 gives 3.5.
    double a = needReal(A), b = needReal(B);
    // A check value divided by zero has no meaning: fail rather than send 0.
    if (b == 0) throw EExprError("division by zero");
    return realResult(a / b);
}

TExprValue Mod(const TExprValue& A, const TExprValue& B) {
    int64_t a = needInt(A), b = needInt(B);
    if (b == 0) throw EExprError("MOD by zero");
    if (b == -1) return int64_t(0); // INT64_MIN MOD -1 would trap
    // Operands are rounded first and % truncates toward zero, so 7.5 MOD 2 is 8 MOD 2, which is 0,
    // and -7 MOD 2 is -1.
    return a % b;
}

// Works on the rounded 64-bit values; True, read as -1, has every bit set.
TExprValue And(const TExprValue& A, const TExprValue& B) { return needInt(A) & needInt(B); }
TExprValue Or(const TExprValue& A, const TExprValue& B) { return needInt(A) | needInt(B); }
TExprValue Xor(const TExprValue& A, const TExprValue& B) { return needInt(A) ^ needInt(B); }

namespace {
unsigned shiftCount(const TExprValue& B) {
    int64_t n = needInt(B);
    // Shifting a 64-bit value by 64 or more is undefined in C++, so such counts throw instead.
    if (n < 0 || n > 63) throw EExprError("shift count outside 0..63");
    return unsigned(n);
}
} // namespace

TExprValue Shl(const TExprValue& A, const TExprValue& B) {
    // Shifts the unsigned form so that negative operands are defined; for example, -1 Shr 60 gives
    // 15.
    uint64_t a = static_cast<uint64_t>(needInt(A));
    return static_cast<int64_t>(a << shiftCount(B));
}

TExprValue Shr(const TExprValue& A, const TExprValue& B) {
    uint64_t a = static_cast<uint64_t>(needInt(A));
    return static_cast<int64_t>(a >> shiftCount(B));
}

int Compare(const TExprValue& A, const TExprValue& B) {
    refuseNull(A);
    refuseNull(B);
    // Takes the text comparison only when at least one side is text and the other is text or
    // empty. Empty reads as "", so any text compares at least equal to it.
    if ((isTextValue(A) || isEmptyValue(A)) && (isTextValue(B) || isEmptyValue(B)) &&
        (isTextValue(A) || isTextValue(B))) {
        std::string a, b;
        ExprValueToText(A, a);
        ExprValueToText(B, b);
        int c = a.compare(b);
        return (c > 0) - (c < 0);
    }
    if (auto a = std::get_if<int64_t>(&A))
        if (auto b = std::get_if<int64_t>(&B)) return (*a > *b) - (*a < *b);
    // Text against a number reads the text as a number, throwing if it is not one. Integral
    // operands go through needInt so that they stay exact in long double.
    long double a = isIntegral(A) ? (long double)needInt(A) : (long double)needReal(A);
    long double b = isIntegral(B) ? (long double)needInt(B) : (long double)needReal(B);
    return (a > b) - (a < b);
}

TExprValue Negate(const TExprValue& A) {
    refuseNull(A);
    if (auto d = std::get_if<TExprDateTime>(&A)) return TExprDateTime{-d->Days};
    if (isIntegral(A)) {
        int64_t a = needInt(A);
        // INT64_MIN has no int64 negation, so it falls through to a real result.
        if (a != std::numeric_limits<int64_t>::min()) return -a;
    }
    return realResult(-needReal(A));
}

TExprValue Not(const TExprValue& A) {
    // Reals are tested against exact zero without rounding, so Not(0.4) gives 0, Not(False) gives
    // 1 and Not(True) gives 0.
    bool zero = isIntegral(A) ? needInt(A) == 0 : needReal(A) == 0;
    return int64_t(zero ? 1 : 0);
}

// Rounds half to even through needInt; for example, 2.5 gives 2 and the text "3.5" gives 4.
TExprValue Round(const TExprValue& A) { return needInt(A); }

TExprValue Int(const TExprValue& A) {
    if (isIntegral(A)) return needInt(A);
    // Truncates toward zero and keeps a real result; for example, -2.7 gives -2.0.
    return std::trunc(snapToInteger(needReal(A)));
}

TExprValue Frac(const TExprValue& A) {
    // An integral value has a real Frac of 0.0, and Frac(-2.25) is -0.25.
    if (isIntegral(A)) return 0.0;
    double v = snapToInteger(needReal(A));
    return v - std::trunc(v);
}

TExprValue Str(const TExprValue& A) {
    std::string t;
    // Only a date outside years 1..9999 or beyond the day bound has no text, so only it throws
    // here.
    if (!ExprValueToText(A, t)) throw EExprError("value has no text");
    return t;
}

} // namespace ExprOps

} // namespace irt
