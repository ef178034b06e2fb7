#pragma once
// Evaluator of check-element expressions (checksums, inverted copies, sums of
// fields). The caller has already replaced element references by numbers; the
// text is turned into postfix form and evaluated on a stack of at most 32 values.
//
// Operators, tightest first (equal ranks associate to the left):
//   0: INT FRAC ROUND STR XOR SHR SHL
//   1: * / MOD AND OR NOT
//   2: + - and the signs
//   3: = < > <> <= >=
// Built-in functions: COPY(S, I, N), IF(C, A, B), STRTODATE(S), STRTOTIME(S).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "protocol/ExprValue.h"

namespace irt {

// Characters that end an element reference (id, colon, digit number) in an
// expression; the letters stop a reference before AND, OR, NOT and ROUND.
inline constexpr std::string_view ExprDelimiters = " ()*+-AaNnOoRr";
bool IsExprDelimiter(char C);

class TMyParser {
public:
    TMyParser();
    ~TMyParser();
    TMyParser(const TMyParser&) = delete;
    TMyParser& operator=(const TMyParser&) = delete;

    static constexpr size_t MaxStackValues = 32;
    // Function calls nest this deep at most (their arguments are expressions).
    static constexpr int MaxCallDepth = 32;

    using TVariableHandler = std::function<void(const std::string& Name, TExprValue& Value)>;
    using TFunctionHandler = std::function<void(const std::string& Name, const std::string& Arg1,
                                                const std::string& Arg2, const std::string& Arg3,
                                                TExprValue& Value)>;

    // Answer names that are not built in; without them such names are empty values.
    // A word followed by [index] is the function GETARRAY(word, index).
    TVariableHandler OnVariable;
    TFunctionHandler OnFunction;

    // Converts Expr to postfix form and evaluates it. Result is the value left at
    // the bottom of the stack, empty when nothing was left. On failure Result is
    // empty, LastError() says why and the result is false. Failures: an unreadable
    // number, a value with no needed reading (text where a number is needed, a
    // COPY argument that is not an integer), an unbalanced call, an unterminated
    // quote or bracket, division or MOD by zero, a shift outside 0..63, a real overflow, an
    // operator without its operands, more than 32 pending values, calls nested
    // deeper than MaxCallDepth.
    bool Evaluate(std::string_view Expr, TExprValue& Result);
    // Evaluate, then the result as a 32-bit check value (ExprValueToInt32); 0 on failure.
    bool EvaluateInt32(std::string_view Expr, int32_t& Value);

    const std::string& LastError() const { return FLastError; }

private:
    struct TPostfixCache;
    std::string FLastError;
    // Postfix forms of the expressions seen, so that a check expression evaluated
    // for every key is converted once.
    std::unique_ptr<TPostfixCache> FCache;
};

} // namespace irt
