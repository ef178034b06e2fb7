/*
 * Evaluates infix expressions. TPostfixConverter turns the text into postfix items with an
 * operator stack, and TEvaluator runs those items on a value stack. Words and bracketed names are
 * looked up through the parser's OnVariable handler. Indexed words and unrecognised calls go to
 * OnFunction, indexed words under the name GETARRAY. COPY, IF, STRTODATE and STRTOTIME are handled
 * here by evaluating their argument texts as nested expressions, with a depth limit.
 * TMyParser::Evaluate caches postfix forms by exact expression text and turns every EExprError
 * into false, with FLastError set.
 */
#include "protocol/MyParser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "platform/AsciiCase.h"

namespace irt {

namespace {

// Operator codes of the postfix form.
enum class TExprOp : uint8_t {
    GreaterEqual = 1,
    LessEqual = 2,
    NotEqual = 3,
    Or = 4,
    And = 5,
    Int = 6,
    Frac = 7,
    Negate = 9,
    Plus = 10,
    Str = 11,
    Not = 12,
    Mod = 13,
    Round = 14,
    Xor = 15,
    Shr = 16,
    Shl = 17,
    // Operators written as one character use that character as their code; the others use small
    // numbers below every such character.
    Multiply = '*',
    Add = '+',
    Subtract = '-',
    Divide = '/',
    Less = '<',
    Equal = '=',
    Greater = '>',
    Open = '(',
};

// Lower binds tighter.
int rankOf(TExprOp Op) {
    // Returns 0 to 3 for every operator but Open. placeOperator pops only while the new rank is at
    // least the stacked one, so Open's 5 stops popping at a parenthesis. Keyword functions rank 0
    // and bind tightest; AND and OR share rank 1 with * and /.
    switch (Op) {
    case TExprOp::Int: case TExprOp::Frac: case TExprOp::Str: case TExprOp::Round:
    case TExprOp::Xor: case TExprOp::Shr: case TExprOp::Shl:
        return 0;
    case TExprOp::Or: case TExprOp::And: case TExprOp::Not: case TExprOp::Mod:
    case TExprOp::Multiply: case TExprOp::Divide:
        return 1;
    case TExprOp::Negate: case TExprOp::Plus: case TExprOp::Add: case TExprOp::Subtract:
        return 2;
    case TExprOp::GreaterEqual: case TExprOp::LessEqual: case TExprOp::NotEqual:
    case TExprOp::Less: case TExprOp::Equal: case TExprOp::Greater:
        return 3;
    case TExprOp::Open:
        break;
    }
    return 5;
}

// Plus and Negate are the sign forms of + and -; the binary forms are Add and Subtract.
bool isUnary(TExprOp Op) {
    switch (Op) {
    case TExprOp::Int: case TExprOp::Frac: case TExprOp::Negate: case TExprOp::Plus:
    case TExprOp::Str: case TExprOp::Not: case TExprOp::Round:
        return true;
    default:
        return false;
    }
}

struct TKeyword {
    std::string_view Word;
    TExprOp Op;
};

// Matched without regard to letter case; any other word is an operand.
constexpr std::array<TKeyword, 11> Keywords = {{
    {"INT", TExprOp::Int}, {"FRAC", TExprOp::Frac}, {"ROUND", TExprOp::Round}, {"OR", TExprOp::Or},
    {"AND", TExprOp::And}, {"NOT", TExprOp::Not}, {"STR", TExprOp::Str}, {"XOR", TExprOp::Xor},
    {"SHR", TExprOp::Shr}, {"SHL", TExprOp::Shl}, {"MOD", TExprOp::Mod},
}};


// Compares ASCII letters case-insensitively; lengths must match.
bool sameLetters(std::string_view A, std::string_view B) {
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (UpperAscii(A[i]) != UpperAscii(B[i])) return false;
    return true;
}

const TKeyword* findKeyword(std::string_view Word) {
    for (const auto& k : Keywords)
        if (sameLetters(Word, k.Word)) return &k;
    return nullptr;
}

enum class TOperandKind : uint8_t { Number, Text, Word, Bracketed, Indexed, Call };

struct TPostfixItem {
    bool IsOperator = false;
    TExprOp Op = TExprOp::Open;
    TOperandKind Kind = TOperandKind::Word;
    std::string Text; // operand source text
    size_t NameLength = 0; // of a call or an indexed word: where "(" or "[" opens
};

// Comma, dot, semicolon and '%' are not stops, so they stay inside a word.
bool isWordStop(char C) {
    switch (C) {
    case '\r': case ' ': case '(': case ')': case '*': case '+': case '-':
    case '/': case '<': case '=': case '>': case '[':
        return true;
    default:
        return false;
    }
}

// One pass from infix text to postfix items.
class TPostfixConverter {
public:
    explicit TPostfixConverter(std::string_view Expr) : E(Expr) {}

    std::vector<TPostfixItem> Run() {
        while (I < E.size()) {
            char c = E[I];
            if (c == ' ' || c == '\r') {
                ++I;
            } else if (c == ';') {
                // A semicolon ends the expression; the rest of the text is ignored.
                break;
            } else if (c == '(') {
                Ops.push_back(TExprOp::Open);
                // After "(" a following + or - is read as a sign.
                AfterOperand = false;
                ++I;
            } else if (c == ')') {
                // AfterOperand is left as it was, so in "(a)-b" the minus is binary.
                closeParen();
                ++I;
            } else if (!readSymbolOperator()) {
                readOperand();
            }
        }
        // A "(" left open is closed at the end.
        for (; !Ops.empty(); Ops.pop_back())
            if (Ops.back() != TExprOp::Open) emitOperator(Ops.back());
        return std::move(Out);
    }

private:
    std::string_view E;
    size_t I = 0;
    bool AfterOperand = false;
    std::vector<TExprOp> Ops;
    std::vector<TPostfixItem> Out;

    void emitOperator(TExprOp Op) { Out.push_back({true, Op, TOperandKind::Word, {}, 0}); }

    // A ")" without "(" changes nothing.
    void closeParen() {
        size_t k = Ops.size();
        while (k > 0 && Ops[k - 1] != TExprOp::Open) --k;
        if (k == 0) return;
        while (Ops.size() > k) {
            emitOperator(Ops.back());
            Ops.pop_back();
        }
        Ops.pop_back();
    }

    // An operator in prefix position (a sign, NOT, INT, ...) has no left operand
    // yet, so it must not move the pending operators out ahead of that operand.
    void placeOperator(TExprOp Op) {
        // Example: in "2*-3" the minus arrives with no operand before it, so it is pushed over "*"
        // and the output is 2 3 Negate *.
        bool prefix = isUnary(Op) && !AfterOperand;
        AfterOperand = false;
        // Equal ranks pop, so operators of one rank apply left to right: "8-3-2" gives 8 3 - 2 -,
        // which is 3.
        while (!prefix && !Ops.empty() && rankOf(Op) >= rankOf(Ops.back())) {
            emitOperator(Ops.back());
            Ops.pop_back();
        }
        Ops.push_back(Op);
    }

    bool readSymbolOperator() {
        char c = E[I];
        char next = I + 1 < E.size() ? E[I + 1] : '\0';
        TExprOp op;
        size_t len = 1;
        switch (c) {
        case '*': op = TExprOp::Multiply; break;
        case '/': op = TExprOp::Divide; break;
        case '=': op = TExprOp::Equal; break;
        case '+': op = AfterOperand ? TExprOp::Add : TExprOp::Plus; break;
        case '-': op = AfterOperand ? TExprOp::Subtract : TExprOp::Negate; break;
        case '<':
            // "<>" and "<=" take two characters; a lone "<" takes one.
            op = next == '>' ? TExprOp::NotEqual : next == '=' ? TExprOp::LessEqual : TExprOp::Less;
            len = op == TExprOp::Less ? 1 : 2;
            break;
        case '>':
            op = next == '=' ? TExprOp::GreaterEqual : TExprOp::Greater;
            len = op == TExprOp::Greater ? 1 : 2;
            break;
        default:
            return false;
        }
        I += len;
        placeOperator(op);
        return true;
    }

    // Past the closing quote of a text literal; doubled quotes stay inside.
    size_t scanQuoted(size_t From) const {
        for (size_t j = From + 1; j < E.size(); ++j) {
            if (E[j] != '\'') continue;
            if (j + 1 < E.size() && E[j + 1] == '\'') {
                ++j;
                continue;
            }
            return j + 1;
        }
        throw EExprError("unterminated text literal");
    }

    // Past the bracket that closes the one at From; quoted text does not count.
    size_t scanClosing(size_t From, char Open, char Close, const char* Failure) const {
        int depth = 0;
        char quote = 0;
        for (size_t j = From; j < E.size(); ++j) {
            char c = E[j];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '\'' || c == '"') {
                quote = c;
            } else if (c == Open) {
                ++depth;
            } else if (c == Close && --depth == 0) {
                return j + 1;
            }
        }
        throw EExprError(Failure);
    }

    // Double quotes toggle a quoted stretch in which stop characters belong to the word.
    size_t scanWord(size_t From) const {
        bool inQuotes = false;
        size_t j = From;
        for (; j < E.size(); ++j) {
            if (E[j] == '"') inQuotes = !inQuotes;
            else if (!inQuotes && isWordStop(E[j])) break;
        }
        return j;
    }

    void addOperand(TOperandKind Kind, size_t End, size_t NameEnd = 0) {
        Out.push_back({false, TExprOp::Open, Kind, std::string(E.substr(I, End - I)),
                       NameEnd > I ? NameEnd - I : 0});
        I = End;
        AfterOperand = true;
    }

    void readOperand() {
        char c = E[I];
        if (c == '\'') return addOperand(TOperandKind::Text, scanQuoted(I));
        if (c == '[') return addOperand(TOperandKind::Bracketed, scanClosing(I, '[', ']', "unterminated bracket"));
        // An operand starting with '%' takes its first two characters whatever they are, and only
        // then looks for a stop.
        size_t wordEnd = scanWord(c == '%' ? std::min(I + 2, E.size()) : I);
        bool indexed = wordEnd < E.size() && E[wordEnd] == '[';
        size_t end = indexed ? scanClosing(wordEnd, '[', ']', "unterminated bracket") : wordEnd;
        // A number runs to the next stop character, so "1e-3" splits at the '-'.
        if (c == '.' || c == ',' || (c >= '0' && c <= '9')) return addOperand(TOperandKind::Number, end);
        if (indexed) return addOperand(TOperandKind::Indexed, end, wordEnd);
        // A keyword becomes an operator, so "7 MOD 2" places Mod between its operands.
        if (const TKeyword* k = findKeyword(E.substr(I, wordEnd - I))) {
            I = wordEnd;
            return placeOperator(k->Op);
        }
        // The "(" must follow the name directly. "f (x)" is a word followed by a parenthesised
        // group.
        if (wordEnd < E.size() && E[wordEnd] == '(')
            return addOperand(TOperandKind::Call,
                              scanClosing(wordEnd, '(', ')', "unbalanced parentheses in a function call"),
                              wordEnd);
        addOperand(TOperandKind::Word, wordEnd);
    }
};

std::string trimBlanks(std::string_view S) {
    while (!S.empty() && (S.front() == ' ' || S.front() == '\r')) S.remove_prefix(1);
    while (!S.empty() && (S.back() == ' ' || S.back() == '\r')) S.remove_suffix(1);
    return std::string(S);
}

// Arguments of a call, split at commas outside parentheses and quotes; three at most.
std::array<std::string, 3> splitArguments(std::string_view Inner) {
    std::array<std::string, 3> args;
    size_t n = 0, start = 0;
    int depth = 0;
    char quote = 0;
    for (size_t j = 0; j <= Inner.size() && n < args.size(); ++j) {
        // The imagined comma past the end flushes the last argument.
        char c = j < Inner.size() ? Inner[j] : ',';
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == ',' && depth == 0) {
            args[n++] = trimBlanks(Inner.substr(start, j - start));
            start = j + 1;
        }
    }
    // Reached only when an unclosed quote or parenthesis hid the final separator; the remaining
    // text becomes one argument.
    if (n < args.size() && start < Inner.size()) args[n] = trimBlanks(Inner.substr(start));
    return args;
}

// Drops the outer quotes and keeps one quote of each doubled pair: 'it''s' gives it's.
std::string textLiteral(std::string_view Source) {
    std::string out;
    for (size_t j = 1; j + 1 < Source.size(); ++j) {
        out.push_back(Source[j]);
        if (Source[j] == '\'') ++j; // doubled quote
    }
    return out;
}

class TEvaluator {
public:
    TEvaluator(const TMyParser& Parser, int Depth) : P(Parser), Depth(Depth) {}

    TExprValue Run(std::string_view Expr) { return Run(TPostfixConverter(Expr).Run()); }

    TExprValue Run(const std::vector<TPostfixItem>& Postfix) {
        // Each nested call adds one to Depth, so a deeper chain than MaxCallDepth throws.
        if (Depth > TMyParser::MaxCallDepth) throw EExprError("function calls nested too deeply");
        std::vector<TExprValue> stack;
        stack.reserve(TMyParser::MaxStackValues);
        for (const TPostfixItem& item : Postfix) {
            if (item.IsOperator) {
                apply(item.Op, stack);
                continue;
            }
            if (stack.size() >= TMyParser::MaxStackValues)
                throw EExprError("more than 32 pending values");
            stack.push_back(operandValue(item));
        }
        // The bottom value is the result, and any values left above it are ignored. An empty
        // expression yields a default TExprValue.
        return stack.empty() ? TExprValue{} : std::move(stack.front());
    }

private:
    const TMyParser& P;
    int Depth;

    // Argument texts are converted afresh on each call and do not enter the parser's cache.
    TExprValue nested(const std::string& Expr) const { return TEvaluator(P, Depth + 1).Run(Expr); }

    static void apply(TExprOp Op, std::vector<TExprValue>& Stack) {
        size_t arity = isUnary(Op) ? 1 : 2;
        if (Stack.size() < arity) throw EExprError("operator without its operands");
        // The result replaces the left operand in place and the right one is popped: 7 2 - leaves
        // 5.
        TExprValue& a = Stack[Stack.size() - arity];
        if (arity == 1) {
            a = applyUnary(Op, a);
        } else {
            a = applyBinary(Op, a, Stack.back());
            Stack.pop_back();
        }
    }

    static TExprValue applyUnary(TExprOp Op, const TExprValue& A) {
        switch (Op) {
        case TExprOp::Negate: return ExprOps::Negate(A);
        case TExprOp::Not: return ExprOps::Not(A);
        case TExprOp::Round: return ExprOps::Round(A);
        case TExprOp::Int: return ExprOps::Int(A);
        case TExprOp::Frac: return ExprOps::Frac(A);
        case TExprOp::Str: return ExprOps::Str(A);
        default: return A; // the plus sign
        }
    }

    // Comparisons give the integer 1 or 0.
    static TExprValue comparison(bool Holds) { return int64_t(Holds ? 1 : 0); }

    static TExprValue applyBinary(TExprOp Op, const TExprValue& A, const TExprValue& B) {
        switch (Op) {
        case TExprOp::Add: return ExprOps::Add(A, B);
        case TExprOp::Subtract: return ExprOps::Subtract(A, B);
        case TExprOp::Multiply: return ExprOps::Multiply(A, B);
        case TExprOp::Divide: return ExprOps::Divide(A, B);
        case TExprOp::Mod: return ExprOps::Mod(A, B);
        case TExprOp::And: return ExprOps::And(A, B);
        case TExprOp::Or: return ExprOps::Or(A, B);
        case TExprOp::Xor: return ExprOps::Xor(A, B);
        case TExprOp::Shl: return ExprOps::Shl(A, B);
        case TExprOp::Shr: return ExprOps::Shr(A, B);
        case TExprOp::Less: return comparison(ExprOps::Compare(A, B) < 0);
        case TExprOp::Greater: return comparison(ExprOps::Compare(A, B) > 0);
        case TExprOp::Equal: return comparison(ExprOps::Compare(A, B) == 0);
        case TExprOp::NotEqual: return comparison(ExprOps::Compare(A, B) != 0);
        case TExprOp::LessEqual: return comparison(ExprOps::Compare(A, B) <= 0);
        case TExprOp::GreaterEqual: return comparison(ExprOps::Compare(A, B) >= 0);
        default: throw EExprError("unknown operator");
        }
    }

    TExprValue operandValue(const TPostfixItem& Item) const {
        const std::string& t = Item.Text;
        switch (Item.Kind) {
        case TOperandKind::Number: {
            double r;
            // Number text that TextToReal cannot read aborts the whole evaluation.
            if (!TextToReal(t, r)) throw EExprError("number not readable: " + t);
            return r;
        }
        case TOperandKind::Text:
            return textLiteral(t);
        case TOperandKind::Bracketed:
            // Strips the brackets: "[x y]" asks for the variable "x y".
            return variable(t.substr(1, t.size() - 2));
        case TOperandKind::Indexed: {
            size_t open = Item.NameLength;
            // "A[i+1]" becomes GETARRAY with "A" and "i+1". The index text is passed as written,
            // not evaluated.
            return handlerCall("GETARRAY", {t.substr(0, open), t.substr(open + 1, t.size() - open - 2), ""});
        }
        case TOperandKind::Call:
            return call(t, Item.NameLength);
        case TOperandKind::Word:
            break;
        }
        // TRUE and FALSE, in any letter case, are constants and never reach OnVariable.
        if (sameLetters(t, "TRUE")) return true;
        if (sameLetters(t, "FALSE")) return false;
        return variable(t);
    }

    TExprValue variable(const std::string& Name) const {
        TExprValue v;
        // Without a handler, or when the handler leaves it, the value is the default TExprValue.
        if (P.OnVariable) P.OnVariable(Name, v);
        return v;
    }

    TExprValue handlerCall(const std::string& Name, const std::array<std::string, 3>& Args) const {
        TExprValue v;
        if (P.OnFunction) P.OnFunction(Name, Args[0], Args[1], Args[2], v);
        return v;
    }

    std::string textOf(const std::string& Arg) const {
        std::string s;
        if (!ExprValueToText(nested(Arg), s)) throw EExprError("value has no text");
        return s;
    }

    int64_t integerOf(const std::string& Arg) const {
        int64_t v;
        if (!ExprValueToInt64(nested(Arg), v)) throw EExprError("argument is not an integer: " + Arg);
        return v;
    }

    TExprValue call(const std::string& Text, size_t Open) const {
        size_t open = Open;
        const std::string name = Text.substr(0, open);
        auto args = splitArguments(std::string_view(Text).substr(open + 1, Text.size() - open - 2));
        // Built-in names, matched in any case, take precedence over OnFunction.
        if (sameLetters(name, "COPY")) return copy(args);
        if (sameLetters(name, "IF")) {
            double c;
            if (!TextToReal(textOf(args[0]), c)) throw EExprError("IF condition is not a number");
            // The condition is truncated, so 0.5 selects the third argument. Only the chosen
            // branch is evaluated.
            return nested(std::trunc(c) != 0 ? args[1] : args[2]);
        }
        bool date = sameLetters(name, "STRTODATE");
        if (date || sameLetters(name, "STRTOTIME")) {
            double days;
            std::string s = textOf(args[0]);
            if (!(date ? TextToDate(s, days) : TextToTime(s, days))) throw EExprError("not a date or time: " + s);
            return TExprDateTime{days};
        }
        return handlerCall(name, args);
    }

    // Characters I.. of S, N of them; I below 1 counts as 1.
    TExprValue copy(const std::array<std::string, 3>& Args) const {
        std::string s = textOf(Args[0]);
        // A start below 1 counts as 1. COPY('abcdef', 2, 3) gives "bcd", and a count past the end
        // is cut: (5, 10) gives "ef".
        int64_t first = std::max<int64_t>(integerOf(Args[1]), 1);
        int64_t count = integerOf(Args[2]);
        int64_t len = int64_t(s.size());
        if (first > len || count <= 0) return std::string();
        return s.substr(size_t(first - 1), size_t(std::min(count, len - first + 1)));
    }
};

} // namespace

bool IsExprDelimiter(char C) { return ExprDelimiters.find(C) != std::string_view::npos; }

struct TMyParser::TPostfixCache {
    // When full, the whole cache is emptied rather than one entry removed.
    static constexpr size_t MaxEntries = 256;
    std::unordered_map<std::string, std::vector<TPostfixItem>> Forms;
};

TMyParser::TMyParser() : FCache(std::make_unique<TPostfixCache>()) {}
TMyParser::~TMyParser() = default;

bool TMyParser::Evaluate(std::string_view Expr, TExprValue& Result) {
    FLastError.clear();
    try {
        auto& forms = FCache->Forms;
        // Keyed by the exact text, so the same expression with different blanks is cached twice.
        auto it = forms.find(std::string(Expr));
        if (it == forms.end()) {
            if (forms.size() >= TPostfixCache::MaxEntries) forms.clear();
            // A conversion error throws before emplace, so no form is stored for that text.
            it = forms.emplace(std::string(Expr), TPostfixConverter(Expr).Run()).first;
        }
        // The cached postfix form is reused on later calls; only this evaluation can fail for a
        // text already cached.
        Result = TEvaluator(*this, 0).Run(it->second);
        return true;
    } catch (const EExprError& e) {
        // On failure, Result is reset so no partial value escapes.
        Result = TExprValue{};
        FLastError = e.what();
        return false;
    }
}

bool TMyParser::EvaluateInt32(std::string_view Expr, int32_t& Value) {
    // Value stays 0 on every failure, including an expression that does not evaluate.
    Value = 0;
    TExprValue v;
    if (!Evaluate(Expr, v)) return false;
    if (!ExprValueToInt32(v, Value)) {
        Value = 0;
        FLastError = "result is not a number";
        return false;
    }
    return true;
}

} // namespace irt
