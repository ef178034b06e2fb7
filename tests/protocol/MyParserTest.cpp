/*
 * Checks TMyParser, an expression evaluator over numbers, texts, booleans and date-times. The
 * tests cover operator ranks and associativity, prefix operators, built-in functions, STR
 * formatting, handlers for names, calls and indexes, failures, the stack and nesting limits,
 * EvaluateInt32 and locale independence. Most tests reuse one parser across many expressions, so
 * state left by one evaluation would show in the next. After a failure the value is empty and
 * LastError is set, and the next success clears it.
 */
#include <gtest/gtest.h>

#include <locale>
#include <string>

#include "protocol/MyParser.h"

using namespace irt;

namespace {

struct NumberCase {
    const char* expr;
    double value;
};

// One parser serves all cases. The -12345 preset stands out if ExprValueToReal succeeds without
// writing, and an ASSERT leaves the helper at the first case that fails to evaluate.
void expectNumbers(const NumberCase* Begin, const NumberCase* End) {
    TMyParser p;
    for (auto c = Begin; c != End; ++c) {
        TExprValue v;
        ASSERT_TRUE(p.Evaluate(c->expr, v)) << c->expr << ": " << p.LastError();
        double r = -12345;
        ASSERT_TRUE(ExprValueToReal(v, r)) << c->expr;
        EXPECT_DOUBLE_EQ(r, c->value) << c->expr;
    }
}

std::string textOf(TMyParser& P, const char* Expr) {
    TExprValue v;
    EXPECT_TRUE(P.Evaluate(Expr, v)) << Expr << ": " << P.LastError();
    // Texts are held as std::string in TExprValue; a result that is not a text yields a
    // placeholder, so the comparison fails instead of dereferencing null.
    const std::string* s = std::get_if<std::string>(&v);
    EXPECT_NE(s, nullptr) << Expr << " is not a text";
    return s ? *s : std::string("<not a text>");
}

} // namespace

TEST(MyParser, DocumentedValues) {
    // 255 XOR 15 + 1 is 241 because XOR binds tighter than +, giving 240 + 1. 1 OR 2 * 3 is 9
    // because OR shares the rank of * and goes left to right, giving 3 * 3. INT treats a value
    // this close to 3 as 3, ROUND(2.5) is 2 because halves round to even, 1,5 is read as 1.5, and
    // COPY counts from 1.
    const NumberCase cases[] = {
        {"(3+4)*2", 14},       {"3+4*2", 11},          {"10-4-3", 3},     {"255 XOR 15 + 1", 241},
        {"1 OR 2 * 3", 9},     {"-5+2", -3},           {"NOT 0", 1},      {"NOT 7", 0},
        {"5>3", 1},            {"5<>5", 0},            {"INT(2.9999999999999)", 3},
        {"FRAC(2.25)", 0.25},  {"ROUND(2.5)", 2},      {"IF(0.5, 1, 2)", 2}, {"1,5+1", 2.5},
    };
    expectNumbers(std::begin(cases), std::end(cases));
    TMyParser p;
    EXPECT_EQ(textOf(p, "COPY('abcdef', 2, 3)"), "bcd");
    EXPECT_EQ(textOf(p, "'it''s'"), "it's");
}

TEST(MyParser, RanksAndAssociativity) {
    // 8 SHR 1 * 3 is 4 * 3 = 12; 6 AND 3 OR 8 is 2 OR 8 = 10; and 3 > 2 = 1 compares 1 with 1. -1
    // AND 255 is -(1 AND 255) because the sign binds loosest, while (-1) AND 255 is 255. (-1) SHR
    // 60 gives 15, so SHR shifts in zeros. An unmatched parenthesis is tolerated, and ';' ends the
    // expression.
    const NumberCase cases[] = {
        // rank 0 (XOR SHL SHR and the functions) binds tighter than * and +
        {"1 + 2 SHL 3", 17},   {"2 SHL 3 + 1", 17},    {"8 SHR 1 * 3", 12},  {"6 XOR 3 XOR 1", 4},
        {"2 * INT(2.5)", 4},   {"1 + ROUND(1.5) * 2", 5},
        // rank 1: * / MOD AND OR NOT, left to right
        {"7 MOD 4 * 2", 6},    {"2 * 7 MOD 4", 2},     {"12 / 2 / 3", 2},    {"6 AND 3 OR 8", 10},
        {"NOT 1 + 1", 1},
        // rank 2 under rank 3: comparisons take whole sums
        {"1 < 2 + 3", 1},      {"1 + 2 = 3", 1},       {"3 > 2 = 1", 1},     {"2 <= 2", 1},
        {"3 >= 4", 0},         {"'a' < 'b'", 1},       {"1 = 1.0", 1},
        // the sign binds looser than *
        {"-2 * 3", -6},        {"- 2 - 3", -5},        {"+4", 4},
        // parentheses, ";", blanks and CR
        {"((2))*(3+(4-1))", 12}, {"3 ;4", 3},           {" \r 4 + \r1 ", 5},
        {"(1+2", 3},           {"1+2)", 3},            {"10 / 4", 2.5},
        {"INT(-2.9)", -2},     {"FRAC(-2.25)", -0.25}, {"ROUND(3.5)", 4},    {"ROUND(-2.5)", -2},
        {"INT(2.99)", 2},      {"FRAC(3.00000000001)", 0},
        {"-1 AND 255", -1},    {"(-1) AND 255", 255}, {"(-1) SHR 60", 15},      {"1 SHL 63 SHR 63", 1},
        {"'10' + 5", 15},       {"1E3 + 1", 1001},   {".5 + ,25", 0.75},
    };
    expectNumbers(std::begin(cases), std::end(cases));
}

// A sign or NOT after an operator has no left operand: it waits for its own operand
// instead of moving the pending operator out ahead of it.
TEST(MyParser, PrefixOperatorsAfterAnOperator) {
    // 2 * -3 * 4 = -24 shows the sign taking only its own operand before * resumes; 10 - -2 - 1 =
    // 11 works the same way.
    const NumberCase cases[] = {
        {"2*-3", -6},          {"255 - -1", 256},      {"1 AND NOT 0", 1},   {"5 XOR INT(3)", 6},
        {"2 * -3 * 4", -24},   {"10 - -2 - 1", 11},    {"1 + -(2 + 3)", -4}, {"3 = -3", 0},
    };
    expectNumbers(std::begin(cases), std::end(cases));
}

TEST(MyParser, FunctionsAndTexts) {
    TMyParser p;
    // + joins texts.
    EXPECT_EQ(textOf(p, "'ab' + 'cd'"), "abcd");
    // A start of 0 behaves like 1. A start past the end or a negative length gives an empty text,
    // and a length past the end stops at the end.
    EXPECT_EQ(textOf(p, "COPY('abcdef', 0, 2)"), "ab");
    EXPECT_EQ(textOf(p, "COPY('abc', 5, 1)"), "");
    EXPECT_EQ(textOf(p, "COPY('abc', 2, 100)"), "bc");
    EXPECT_EQ(textOf(p, "COPY('abc', 2, -1)"), "");
    EXPECT_EQ(textOf(p, "COPY('a,b(', 2, 2)"), ",b");
    EXPECT_EQ(textOf(p, "copy(STR(12345), 1+1, 2)"), "23");
    // IF takes a text holding a number as its condition, so '2' counts as true; both 0.5 and -0.5
    // count as false.
    EXPECT_EQ(textOf(p, "IF(5>3, 'y', 'n')"), "y");
    EXPECT_EQ(textOf(p, "IF(-0.5, 'y', 'n')"), "n");
    EXPECT_EQ(textOf(p, "IF(1, IF(0, 'a', 'b'), 'c')"), "b");
    EXPECT_EQ(textOf(p, "IF('2', 'y', 'n')"), "y");
    EXPECT_EQ(textOf(p, "''''"), "'");
    // STR writes up to 15 significant digits and switches to E notation for values of 1E15 and
    // above, or below 0.00001.
    EXPECT_EQ(textOf(p, "STR(1/4)"), "0.25");
    EXPECT_EQ(textOf(p, "STR(1/3)"), "0.333333333333333");
    EXPECT_EQ(textOf(p, "STR(2/3)"), "0.666666666666667");
    EXPECT_EQ(textOf(p, "STR(123456789012345)"), "123456789012345");
    EXPECT_EQ(textOf(p, "STR(1234567890123456)"), "1.23456789012346E15");
    EXPECT_EQ(textOf(p, "STR(1E20)"), "1E20");
    EXPECT_EQ(textOf(p, "STR(0.00001)"), "0.00001");
    EXPECT_EQ(textOf(p, "STR(0.0000015)"), "1.5E-6");
    EXPECT_EQ(textOf(p, "STR(0-2.5)"), "-2.5");
    EXPECT_EQ(textOf(p, "STR(5>3)"), "1");
    // Booleans print as True, an unknown name prints as an empty text, and date-times print as
    // year-month-day, with a time only when there is one.
    EXPECT_EQ(textOf(p, "STR(TRUE)"), "True");
    EXPECT_EQ(textOf(p, "STR(unknown)"), "");
    EXPECT_EQ(textOf(p, "STR(STRTODATE('2024-02-29'))"), "2024-02-29");
    EXPECT_EQ(textOf(p, "STR(STRTODATE('2000/1/2') + STRTOTIME('6:30'))"), "2000-01-02 06:30:00");

    TExprValue v;
    // Date-times are day counts: the date shown is day 1, and noon is half a day.
    ASSERT_TRUE(p.Evaluate("STRTODATE('1899-12-31')", v));
    EXPECT_EQ(v, TExprValue(TExprDateTime{1}));
    ASSERT_TRUE(p.Evaluate("STRTOTIME('12:00:00')", v));
    EXPECT_EQ(v, TExprValue(TExprDateTime{0.5}));
    ASSERT_TRUE(p.Evaluate("true", v));
    EXPECT_EQ(v, TExprValue(true));
    ASSERT_TRUE(p.Evaluate("FALSE", v));
    EXPECT_EQ(v, TExprValue(false));
}

TEST(MyParser, UnknownNamesAreEmptyWithoutHandlers) {
    // Without OnVariable or OnFunction, names, calls, indexes and bracketed names all give the
    // empty value, which counts as 0 in a sum.
    TMyParser p;
    TExprValue v = 1.0;
    ASSERT_TRUE(p.Evaluate("abc", v));
    EXPECT_EQ(v, TExprValue{});
    ASSERT_TRUE(p.Evaluate("FOO(1, 2)", v));
    EXPECT_EQ(v, TExprValue{});
    ASSERT_TRUE(p.Evaluate("arr[3]", v));
    EXPECT_EQ(v, TExprValue{});
    ASSERT_TRUE(p.Evaluate("[a b]", v));
    EXPECT_EQ(v, TExprValue{});
    ASSERT_TRUE(p.Evaluate("abc + 1", v));
    EXPECT_EQ(v, TExprValue(1.0));
    // Nothing left on the stack gives the empty value.
    for (const char* e : {"", "   ", ";1", "()"}) {
        ASSERT_TRUE(p.Evaluate(e, v)) << e;
        EXPECT_EQ(v, TExprValue{}) << e;
    }
}

TEST(MyParser, HandlersAnswerNamesCallsAndIndexes) {
    TMyParser p;
    std::string seen;
    // OnVariable receives the bare name, so [my var] arrives without its brackets.
    p.OnVariable = [&seen](const std::string& Name, TExprValue& Value) {
        seen += "[" + Name + "]";
        Value = Name == "x" ? TExprValue(5.0) : TExprValue(std::string("?"));
    };
    p.OnFunction = [&seen](const std::string& Name, const std::string& A, const std::string& B,
                           const std::string& C, TExprValue& Value) {
        seen += Name + "(" + A + "|" + B + "|" + C + ")";
        Value = int64_t(7);
    };
    TExprValue v;
    ASSERT_TRUE(p.Evaluate("x * 2", v));
    EXPECT_EQ(v, TExprValue(10.0));
    ASSERT_TRUE(p.Evaluate("[my var]", v));
    EXPECT_EQ(v, TExprValue(std::string("?")));
    // arr[1+2] reaches OnFunction as GETARRAY, with the array name and the unevaluated index text.
    // Foo gets its first three argument texts as written, with quotes and inner commas kept and
    // the fourth argument dropped. Each call returns 7, so the sum is 14.
    ASSERT_TRUE(p.Evaluate("arr[1+2] + Foo(1, 'a,b', (3,4), 5)", v));
    EXPECT_EQ(v, TExprValue(int64_t(14)));
    EXPECT_EQ(seen, "[x][my var]GETARRAY(arr|1+2|)Foo(1|'a,b'|(3,4))");
    // Double quotes keep brackets and parentheses inside a name.
    seen.clear();
    ASSERT_TRUE(p.Evaluate("\"a[b\"[1] + \"f(\"(2)", v));
    EXPECT_EQ(seen, "GETARRAY(\"a[b\"|1|)\"f(\"(2||)");
}

TEST(MyParser, Failures) {
    const char* cases[] = {
        // an operator without its operands
        "1 +", "+", "*", "AND 3", "NOT", "3 * (",
        // unreadable numbers, texts where numbers are needed
        "12abc", "1.2.3", ",", "0x10", "'abc' * 2", "-'abc'", "NOT 'x'", "'a' < 1",
        "COPY('abc', 'x', 1)", "COPY('abc', 1, 'y')", "IF('x', 1, 2)", "IF(unknown, 1, 2)",
        "ROUND(1E30)", "1E300 * 1E300", "1E999",
        // unterminated quotes, brackets and calls
        "'abc", "[abc", "arr[1", "COPY('abc', 1, 2", "IF(1, ')', 2",
        // integer division by zero and shifts outside 0..63
        "7 MOD 0", "7/0", "0/0", "7 MOD 0.4", "1 SHL 64", "1 SHR 64", "1 SHL -1", "1 SHR 100",
        // dates and times that do not exist
        "STRTODATE('2023-02-29')", "STRTODATE('2023-13-01')", "STRTODATE('x')", "STRTOTIME('24:00')",
    };
    TMyParser p;
    for (const char* e : cases) {
        // Each failure must also reset Value from its preset 1.0 to empty and leave a message.
        TExprValue v = 1.0;
        EXPECT_FALSE(p.Evaluate(e, v)) << e;
        EXPECT_EQ(v, TExprValue{}) << e;
        EXPECT_FALSE(p.LastError().empty()) << e;
    }
    // A later success clears the error.
    TExprValue v;
    EXPECT_TRUE(p.Evaluate("1", v));
    EXPECT_TRUE(p.LastError().empty());
}

TEST(MyParser, AtMost32PendingValues) {
    TMyParser p;
    // Juxtaposed numbers are never combined, so each one stays pending; 32 fit and 33 fail.
    auto juxtaposed = [](int n) {
        std::string s;
        for (int i = 1; i <= n; ++i) s += std::to_string(i) + " ";
        return s;
    };
    TExprValue v;
    ASSERT_TRUE(p.Evaluate(juxtaposed(32), v)) << p.LastError();
    EXPECT_EQ(v, TExprValue(1.0)); // the bottom of the stack
    EXPECT_FALSE(p.Evaluate(juxtaposed(33), v));
    // A long expression whose values do not pile up is fine.
    std::string sum = "0";
    for (int i = 0; i < 1000; ++i) sum += "+1";
    ASSERT_TRUE(p.Evaluate(sum, v)) << p.LastError();
    EXPECT_EQ(v, TExprValue(1000.0));
    // Right-leaning sums pile up their operands.
    std::string nested;
    // Each '1+(' leaves 1 and + pending until the end, so 40 of them exceed the 32-value limit;
    // the unclosed parentheses alone would be tolerated.
    for (int i = 0; i < 40; ++i) nested += "1+(";
    EXPECT_FALSE(p.Evaluate(nested + "1", v));
}

TEST(MyParser, CallsNestOnlySoDeep) {
    TMyParser p;
    auto nestedIf = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "IF(1,";
        s += "7";
        for (int i = 0; i < n; ++i) s += ",0)";
        return s;
    };
    TExprValue v;
    ASSERT_TRUE(p.Evaluate(nestedIf(TMyParser::MaxCallDepth), v)) << p.LastError();
    EXPECT_EQ(v, TExprValue(7.0));
    EXPECT_FALSE(p.Evaluate(nestedIf(TMyParser::MaxCallDepth + 1), v));
    // Far past the limit, at 5000 levels, Evaluate must still return false.
    EXPECT_FALSE(p.Evaluate(nestedIf(5000), v));
}

TEST(MyParser, EvaluateInt32GivesTheCheckValue) {
    struct {
        const char* expr;
        bool ok;
        int32_t value;
    } cases[] = {
        {"255 AND 15", true, 15},   {"2.5", true, 2},         {"3.5", true, 4},
        {"4294967295", true, -1},   {"0 - 1", true, -1},      {"1 SHL 32 + 5", true, 5},
        {"5 > 3", true, 1},         {"'12'", true, 12},       {"", true, 0},
        {"'abc'", false, 0},        {"1E30", false, 0},       {"1 MOD 0", false, 0},
    };
    // Results round half to even and keep the low 32 bits, so 4294967295 becomes -1 and 1 SHL 32 +
    // 5 = 4294967301 becomes 5. An empty expression gives 0, and a failure writes 0 over the
    // preset 99.
    TMyParser p;
    for (const auto& c : cases) {
        int32_t v = 99;
        EXPECT_EQ(p.EvaluateInt32(c.expr, v), c.ok) << c.expr;
        EXPECT_EQ(v, c.value) << c.expr;
    }
}

TEST(MyParser, NumbersDoNotDependOnTheLocale) {
    // A global locale with ',' as its decimal point must change neither what the parser reads nor
    // what STR writes. The old locale is restored at the end; EXPECT does not leave the test
    // early, so the restore always runs.
    struct CommaPoint : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    std::locale old = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
    TMyParser p;
    TExprValue v;
    EXPECT_TRUE(p.Evaluate("1,5+1", v));
    EXPECT_EQ(v, TExprValue(2.5));
    EXPECT_TRUE(p.Evaluate("STR(1.5+1)", v));
    EXPECT_EQ(v, TExprValue(std::string("2.5")));
    std::locale::global(old);
}

TEST(ExprDelimiters, EndReferencesBeforeOperatorsAndWords) {
    // Space, parentheses, *, +, - and the letters A, N, O and R in either case end a reference;
    // digits, ':', B, D, X, '/', ';' and ',' do not.
    for (char c : std::string(" ()*+-AaNnOoRr")) EXPECT_TRUE(IsExprDelimiter(c)) << c;
    for (char c : std::string(":0123456789BbDdXx/;,")) EXPECT_FALSE(IsExprDelimiter(c)) << c;
}
