/*
 * Turns the hq2x rules into a table of blend weights, so that picking an output pixel's formula
 * becomes a lookup instead of a branch. BuildRules lists, for each of the 256 neighbour patterns,
 * one rule per output pixel, and a static_assert checks that list while compiling. On the first
 * call of Weights, FillWeights expands it for all 16 results of the four edge-pair tests: CodeFor
 * settles each conditional rule and WeightsOf turns the chosen code into four weights. Later calls
 * return the same finished table.
 */
#include "PeldaHq2xRules.h"

#include <cstddef>
#include <initializer_list>

namespace Velnar::Video::Hq2x {
namespace {
// Output pixel values. c, a and b are an output pixel's neighbours as in WeightRow. Weights are
// w5's first.
//   0 w5               10 (3,1) c          11 (3,1) a          12 (3,1) b
//   20 (2,1,1) a, b    21 (2,1,1) c, b     22 (2,1,1) c, a
//   60 (5,2,1) b, a    61 (5,2,1) a, b     70 (6,1,1) a, b     90 (2,3,3) a, b     100 (14,1,1) a, b
constexpr bool IsValueCode(int code) {
    // This list and the cases of WeightsOf must stay in step: a code that is accepted here but has
    // no case there would silently get the weights of code 100.
    for (int known : {0, 10, 11, 12, 20, 21, 22, 60, 61, 70, 90, 100})
        if (code == known) return true;
    return false;
}

// The pair of edge neighbours whose difference test decides a conditional output pixel: its bit
// in the edge-pair tests.
enum EdgePair : uint8_t {
    // The values are shift counts that CodeFor applies to the test bits, so renumbering them
    // changes which test a rule reads. With tests = 2 only bit 1 is set, so only w2 and w6 count
    // as different.
    P42 = 0,  // w4 : w2
    P26 = 1,  // w2 : w6
    P68 = 2,  // w6 : w8
    P84 = 3,  // w8 : w4
    // Lies past the four test bits, 0 to 3; CodeFor checks for it before it shifts.
    Always = 4,
};

// The choice for one output pixel: two value codes and the edge pair that decides between them. An
// unconditional rule holds the same code twice.
struct OutputRule {
    uint8_t IfDiffer = 0;   // value code when the pair differs (or always)
    uint8_t IfSimilar = 0;  // value code otherwise
    EdgePair Pair = Always;

    // Lets RuleTable start with 256 empty rules. An empty rule means code 0, plain w5, which is
    // itself a valid code, so a forgotten pattern shows up only in Uses and not in CodesValid.
    constexpr OutputRule() = default;
    // Left implicit so that the table can give a bare number, such as 20, where a rule is
    // expected.
    constexpr OutputRule(int code) : IfDiffer(static_cast<uint8_t>(code)), IfSimilar(static_cast<uint8_t>(code)) {}
    constexpr OutputRule(EdgePair pair, int ifDiffer, int ifSimilar)
        : IfDiffer(static_cast<uint8_t>(ifDiffer)), IfSimilar(static_cast<uint8_t>(ifSimilar)), Pair(pair) {}
};

// The member order matters: BuildRules fills the rules by position, and FillWeights writes the
// quadrants in this same order.
struct PatternRule {
    OutputRule TopLeft, TopRight, BottomLeft, BottomRight;
};

// The rules together with the evidence for the static_assert below that the list is complete and
// free of duplicates.
struct RuleTable {
    std::array<PatternRule, 256> Rules{};
    // How many times each pattern was listed; anything but 1 stops the build.
    std::array<int, 256> Uses{};
    // Starts true and can only turn false, so one bad code anywhere in the list is remembered.
    bool CodesValid = true;
};

constexpr OutputRule If(EdgePair pair, int ifDiffer, int ifSimilar) { return OutputRule(pair, ifDiffer, ifSimilar); }

// The hq2x rule table, by groups of patterns that share their four output rules. Pattern bits 0
// to 7 stand for w1, w2, w3, w4, w6, w7, w8 and w9.
constexpr RuleTable BuildRules() {
    RuleTable t;
    // Gives one set of four rules to several patterns. For example, 18 is 2 + 16, so w2 and w6
    // differ from w5; 50 adds 32 for w7, which changes none of the four rules. Both use the corner
    // and the remaining edge neighbour at top left, and at top right take code 10 if w2 and w6
    // also differ from each other, or code 20 if they are similar.
    const auto set = [&t](std::initializer_list<int> patterns, OutputRule topLeft, OutputRule topRight,
                          OutputRule bottomLeft, OutputRule bottomRight) {
        // Both codes of a rule are checked, since either can be chosen at run time; an
        // unconditional rule merely passes the same check twice.
        for (const OutputRule& r : {topLeft, topRight, bottomLeft, bottomRight})
            t.CodesValid = t.CodesValid && IsValueCode(r.IfDiffer) && IsValueCode(r.IfSimilar);
        for (int p : patterns) {
            // A pattern listed twice would keep its last rules, which is why the uses are counted
            // as well. A pattern outside 0 to 255 does not compile, because indexing out of bounds
            // is not allowed in a constant expression.
            t.Rules[static_cast<std::size_t>(p)] = {topLeft, topRight, bottomLeft, bottomRight};
            ++t.Uses[static_cast<std::size_t>(p)];
        }
    };
    // clang-format off
    set({0, 1, 4, 32, 128, 5, 132, 160, 33, 129, 36, 133, 164, 161, 37, 165}, 20, 20, 20, 20);
    set({2, 34, 130, 162}, 22, 21, 20, 20);
    set({16, 17, 48, 49}, 20, 22, 20, 21);
    set({64, 65, 68, 69}, 20, 20, 21, 22);
    set({8, 12, 136, 140}, 21, 20, 22, 20);
    set({3, 35, 131, 163}, 11, 21, 20, 20);
    set({6, 38, 134, 166}, 22, 12, 20, 20);
    set({20, 21, 52, 53}, 20, 11, 20, 21);
    set({144, 145, 176, 177}, 20, 22, 20, 12);
    set({192, 193, 196, 197}, 20, 20, 21, 11);
    set({96, 97, 100, 101}, 20, 20, 12, 22);
    set({40, 44, 168, 172}, 21, 20, 11, 20);
    set({9, 13, 137, 141}, 12, 20, 22, 20);
    set({18, 50}, 22, If(P26, 10, 20), 20, 21);
    set({80, 81}, 20, 22, 21, If(P68, 10, 20));
    set({72, 76}, 21, 20, If(P84, 10, 20), 22);
    set({10, 138}, If(P42, 10, 20), 21, 22, 20);
    set({66}, 22, 21, 21, 22);
    set({24}, 21, 22, 22, 21);
    set({7, 39, 135}, 11, 12, 20, 20);
    set({148, 149, 180}, 20, 11, 20, 12);
    set({224, 228, 225}, 20, 20, 12, 11);
    set({41, 169, 45}, 12, 20, 11, 20);
    set({22, 54}, 22, If(P26, 0, 20), 20, 21);
    set({208, 209}, 20, 22, 21, If(P68, 0, 20));
    set({104, 108}, 21, 20, If(P84, 0, 20), 22);
    set({11, 139}, If(P42, 0, 20), 21, 22, 20);
    set({19, 51}, If(P26, 11, 60), If(P26, 10, 90), 20, 21);
    set({146, 178}, 22, If(P26, 10, 90), 20, If(P26, 12, 61));
    set({84, 85}, 20, If(P68, 11, 60), 21, If(P68, 10, 90));
    set({112, 113}, 20, 22, If(P68, 12, 61), If(P68, 10, 90));
    set({200, 204}, 21, 20, If(P84, 10, 90), If(P84, 11, 60));
    set({73, 77}, If(P84, 12, 61), 20, If(P84, 10, 90), 22);
    set({42, 170}, If(P42, 10, 90), 21, If(P42, 11, 60), 20);
    set({14, 142}, If(P42, 10, 90), If(P42, 12, 61), 22, 20);
    set({67}, 11, 21, 21, 22);
    set({70}, 22, 12, 21, 22);
    set({28}, 21, 11, 22, 21);
    set({152}, 21, 22, 22, 12);
    set({194}, 22, 21, 21, 11);
    set({98}, 22, 21, 12, 22);
    set({56}, 21, 22, 11, 21);
    set({25}, 12, 22, 22, 21);
    set({26, 31}, If(P42, 0, 20), If(P26, 0, 20), 22, 21);
    set({82, 214}, 22, If(P26, 0, 20), 21, If(P68, 0, 20));
    set({88, 248}, 21, 22, If(P84, 0, 20), If(P68, 0, 20));
    set({74, 107}, If(P42, 0, 20), 21, If(P84, 0, 20), 22);
    set({27}, If(P42, 0, 20), 10, 22, 21);
    set({86}, 22, If(P26, 0, 20), 21, 10);
    set({216}, 21, 22, 10, If(P68, 0, 20));
    set({106}, 10, 21, If(P84, 0, 20), 22);
    set({30}, 10, If(P26, 0, 20), 22, 21);
    set({210}, 22, 10, 21, If(P68, 0, 20));
    set({120}, 21, 22, If(P84, 0, 20), 10);
    set({75}, If(P42, 0, 20), 21, 10, 22);
    set({29}, 12, 11, 22, 21);
    set({198}, 22, 12, 21, 11);
    set({184}, 21, 22, 11, 12);
    set({99}, 11, 21, 12, 22);
    set({57}, 12, 22, 11, 21);
    set({71}, 11, 12, 21, 22);
    set({156}, 21, 11, 22, 12);
    set({226}, 22, 21, 12, 11);
    set({60}, 21, 11, 11, 21);
    set({195}, 11, 21, 21, 11);
    set({102}, 22, 12, 12, 22);
    set({153}, 12, 22, 22, 12);
    set({58}, If(P42, 10, 70), If(P26, 10, 70), 11, 21);
    set({83}, 11, If(P26, 10, 70), 21, If(P68, 10, 70));
    set({92}, 21, 11, If(P84, 10, 70), If(P68, 10, 70));
    set({202}, If(P42, 10, 70), 21, If(P84, 10, 70), 11);
    set({78}, If(P42, 10, 70), 12, If(P84, 10, 70), 22);
    set({154}, If(P42, 10, 70), If(P26, 10, 70), 22, 12);
    set({114}, 22, If(P26, 10, 70), 12, If(P68, 10, 70));
    set({89}, 12, 22, If(P84, 10, 70), If(P68, 10, 70));
    set({90}, If(P42, 10, 70), If(P26, 10, 70), If(P84, 10, 70), If(P68, 10, 70));
    set({55, 23}, If(P26, 11, 60), If(P26, 0, 90), 20, 21);
    set({182, 150}, 22, If(P26, 0, 90), 20, If(P26, 12, 61));
    set({213, 212}, 20, If(P68, 11, 60), 21, If(P68, 0, 90));
    set({241, 240}, 20, 22, If(P68, 12, 61), If(P68, 0, 90));
    set({236, 232}, 21, 20, If(P84, 0, 90), If(P84, 11, 60));
    set({109, 105}, If(P84, 12, 61), 20, If(P84, 0, 90), 22);
    set({171, 43}, If(P42, 0, 90), 21, If(P42, 11, 60), 20);
    set({143, 15}, If(P42, 0, 90), If(P42, 12, 61), 22, 20);
    set({124}, 21, 11, If(P84, 0, 20), 10);
    set({203}, If(P42, 0, 20), 21, 10, 11);
    set({62}, 10, If(P26, 0, 20), 11, 21);
    set({211}, 11, 10, 21, If(P68, 0, 20));
    set({118}, 22, If(P26, 0, 20), 12, 10);
    set({217}, 12, 22, 10, If(P68, 0, 20));
    set({110}, 10, 12, If(P84, 0, 20), 22);
    set({155}, If(P42, 0, 20), 10, 22, 12);
    set({188}, 21, 11, 11, 12);
    set({185}, 12, 22, 11, 12);
    set({61}, 12, 11, 11, 21);
    set({157}, 12, 11, 22, 12);
    set({103}, 11, 12, 12, 22);
    set({227}, 11, 21, 12, 11);
    set({230}, 22, 12, 12, 11);
    set({199}, 11, 12, 21, 11);
    set({220}, 21, 11, If(P84, 10, 70), If(P68, 0, 20));
    set({158}, If(P42, 10, 70), If(P26, 0, 20), 22, 12);
    set({234}, If(P42, 10, 70), 21, If(P84, 0, 20), 11);
    set({242}, 22, If(P26, 10, 70), 12, If(P68, 0, 20));
    set({59}, If(P42, 0, 20), If(P26, 10, 70), 11, 21);
    set({121}, 12, 22, If(P84, 0, 20), If(P68, 10, 70));
    set({87}, 11, If(P26, 0, 20), 21, If(P68, 10, 70));
    set({79}, If(P42, 0, 20), 12, If(P84, 10, 70), 22);
    set({122}, If(P42, 10, 70), If(P26, 10, 70), If(P84, 0, 20), If(P68, 10, 70));
    set({94}, If(P42, 10, 70), If(P26, 0, 20), If(P84, 10, 70), If(P68, 10, 70));
    set({218}, If(P42, 10, 70), If(P26, 10, 70), If(P84, 10, 70), If(P68, 0, 20));
    set({91}, If(P42, 0, 20), If(P26, 10, 70), If(P84, 10, 70), If(P68, 10, 70));
    set({229}, 20, 20, 12, 11);
    set({167}, 11, 12, 20, 20);
    set({173}, 12, 20, 11, 20);
    set({181}, 20, 11, 20, 12);
    set({186}, If(P42, 10, 70), If(P26, 10, 70), 11, 12);
    set({115}, 11, If(P26, 10, 70), 12, If(P68, 10, 70));
    set({93}, 12, 11, If(P84, 10, 70), If(P68, 10, 70));
    set({206}, If(P42, 10, 70), 12, If(P84, 10, 70), 11);
    set({205, 201}, 12, 20, If(P84, 10, 70), 11);
    set({174, 46}, If(P42, 10, 70), 12, 11, 20);
    set({179, 147}, 11, If(P26, 10, 70), 20, 12);
    set({117, 116}, 20, 11, 12, If(P68, 10, 70));
    set({189}, 12, 11, 11, 12);
    set({231}, 11, 12, 12, 11);
    set({126}, 10, If(P26, 0, 20), If(P84, 0, 20), 10);
    set({219}, If(P42, 0, 20), 10, 10, If(P68, 0, 20));
    set({125}, If(P84, 12, 61), 11, If(P84, 0, 90), 10);
    set({221}, 12, If(P68, 11, 60), 10, If(P68, 0, 90));
    set({207}, If(P42, 0, 90), If(P42, 12, 61), 10, 11);
    set({238}, 10, 12, If(P84, 0, 90), If(P84, 11, 60));
    set({190}, 10, If(P26, 0, 90), 11, If(P26, 12, 61));
    set({187}, If(P42, 0, 90), 10, If(P42, 11, 60), 12);
    set({243}, 11, 10, If(P68, 12, 61), If(P68, 0, 90));
    set({119}, If(P26, 11, 60), If(P26, 0, 90), 12, 10);
    set({237, 233}, 12, 20, If(P84, 0, 100), 11);
    set({175, 47}, If(P42, 0, 100), 12, 11, 20);
    set({183, 151}, 11, If(P26, 0, 100), 20, 12);
    set({245, 244}, 20, 11, 12, If(P68, 0, 100));
    set({250}, 10, 10, If(P84, 0, 20), If(P68, 0, 20));
    set({123}, If(P42, 0, 20), 10, If(P84, 0, 20), 10);
    set({95}, If(P42, 0, 20), If(P26, 0, 20), 10, 10);
    set({222}, 10, If(P26, 0, 20), 10, If(P68, 0, 20));
    set({252}, 21, 11, If(P84, 0, 20), If(P68, 0, 100));
    set({249}, 12, 22, If(P84, 0, 100), If(P68, 0, 20));
    set({235}, If(P42, 0, 20), 21, If(P84, 0, 100), 11);
    set({111}, If(P42, 0, 100), 12, If(P84, 0, 20), 22);
    set({63}, If(P42, 0, 100), If(P26, 0, 20), 11, 21);
    set({159}, If(P42, 0, 20), If(P26, 0, 100), 22, 12);
    set({215}, 11, If(P26, 0, 100), 21, If(P68, 0, 20));
    set({246}, 22, If(P26, 0, 20), 12, If(P68, 0, 100));
    set({254}, 10, If(P26, 0, 20), If(P84, 0, 20), If(P68, 0, 100));
    set({253}, 12, 11, If(P84, 0, 100), If(P68, 0, 100));
    set({251}, If(P42, 0, 20), 10, If(P84, 0, 100), If(P68, 0, 20));
    set({239}, If(P42, 0, 100), 12, If(P84, 0, 100), 11);
    set({127}, If(P42, 0, 100), If(P26, 0, 20), If(P84, 0, 20), 10);
    set({191}, If(P42, 0, 100), If(P26, 0, 100), 11, 12);
    set({223}, If(P42, 0, 20), If(P26, 0, 100), 10, If(P68, 0, 20));
    set({247}, 11, If(P26, 0, 100), 12, If(P68, 0, 100));
    set({255}, If(P42, 0, 100), If(P26, 0, 100), If(P84, 0, 100), If(P68, 0, 100));
    // clang-format on
    return t;
}

// Being constexpr, the list is evaluated while compiling, which the static_assert needs in order
// to read it.
constexpr RuleTable Rules = BuildRules();

static_assert(
    [] {
        // A count of 0 is a forgotten pattern and a count of 2 or more a repeated one; either
        // fails the build.
        for (int uses : Rules.Uses)
            if (uses != 1) return false;
        return Rules.CodesValid;
    }(),
    "each of the 256 patterns needs exactly one rule");

// Weights in sixteenths (w5, c, a, b), a byte each, w5 lowest. Scaling a blend's weights and
// divisor by the same power of two keeps every rounded-down byte.
constexpr uint32_t WeightsOf(int code) {
    // The weights are at most 16, so each fits its byte and the shifted values never overlap. In
    // each case below they add up to 16, which keeps a flat area's colour unchanged.
    const auto pack = [](uint32_t w5, uint32_t c, uint32_t a, uint32_t b) { return w5 | c << 8 | a << 16 | b << 24; };
    switch (code) {
        case 0: return pack(16, 0, 0, 0);
        case 10: return pack(12, 4, 0, 0);
        case 11: return pack(12, 0, 4, 0);
        case 12: return pack(12, 0, 0, 4);
        // For bytes w5 = 100, a = 101 and b = 102, (2 * 100 + 101 + 102) / 4 and (8 * 100 + 4 *
        // 101 + 4 * 102) / 16 both round down to 100.
        case 20: return pack(8, 0, 4, 4);
        case 21: return pack(8, 4, 0, 4);
        case 22: return pack(8, 4, 4, 0);
        // The 5, 2, 1 of eighths doubled, with the 2 going to b; code 61 gives it to a instead.
        case 60: return pack(10, 0, 2, 4);
        case 61: return pack(10, 0, 4, 2);
        case 70: return pack(12, 0, 2, 2);
        case 90: return pack(4, 0, 6, 6);
        default: return pack(14, 0, 1, 1);  // 100
    }
}

// Settles one rule for one combination of test results, where a set bit means that the pair
// differs.
constexpr int CodeFor(const OutputRule& rule, uint32_t tests) {
    const bool differ = rule.Pair == Always || ((tests >> rule.Pair) & 1u) != 0;
    return differ ? rule.IfDiffer : rule.IfSimilar;
}

// Filled at run time: as a constant expression it takes the compiler half a minute.
void FillWeights(WeightTable& t) {
    // Covers all 256 * 16 = 4096 combinations, so a lookup needs no check for a missing row.
    for (uint32_t pattern = 0; pattern < 256; ++pattern)
        for (uint32_t tests = 0; tests < 16; ++tests) {
            const PatternRule& rule = Rules.Rules[pattern];
            // The pattern selects the four rules, and the test bits then settle each of them on
            // its own; several rules of one pattern may read the same bit.
            const int codes[4] = {CodeFor(rule.TopLeft, tests), CodeFor(rule.TopRight, tests),
                                  CodeFor(rule.BottomLeft, tests), CodeFor(rule.BottomRight, tests)};
            WeightRow& row = t.Rows[IndexOf(pattern, tests)];
            // Each quadrant takes four consecutive bytes: w5, c, a, b. For pattern 18 with tests =
            // 2, the top right pixel has code 10, so Weight[4] to Weight[7] become 12, 4, 0, 0;
            // with tests = 0 it has code 20 and they become 8, 0, 4, 4.
            for (std::size_t quadrant = 0; quadrant < 4; ++quadrant)
                for (std::size_t k = 0; k < 4; ++k)
                    row.Weight[4 * quadrant + k] = static_cast<uint8_t>(WeightsOf(codes[quadrant]) >> (8 * k));
        }
}
}  // namespace

// The first call pays for filling the table. Every caller shares the one instance, and the const
// reference keeps callers from changing it.
const WeightTable& Weights() {
    // In static storage, as 64 KiB is much for a stack; the guard of filled makes other threads
    // wait until the table is complete.
    static WeightTable table;
    // The comma operator runs FillWeights and then yields true, so the fill happens exactly once,
    // as part of initialising filled. The table must be declared before this line, because the
    // fill writes into it.
    static const bool filled = (FillWeights(table), true);
    (void)filled;
    return table;
}

}  // namespace Velnar::Video::Hq2x
