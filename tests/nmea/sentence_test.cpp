#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/variant.h"
#include "nmea/nmea_checksum.h"
#include "nmea/nmea_sentence.h"
#include "tests/nmea/sentence_fixtures.h"

namespace {

struct Loaded {
    NmeaSentence sentence;
    int result = 0;
    explicit Loaded(const std::string& text) {
        sentence.reset();
        result = sentence.load(text.data(), static_cast<int>(text.size()));
    }
    std::string field(int i) const {
        NmeaSentence::FieldCopy out;
        return sentence.copyField(i, out) ? std::string(out) : std::string("<none>");
    }
};

TEST(NmeaSentence, SplitsNameEmptyFieldsAndChecksumDigits) {
    // 56 is not this sentence's checksum (7A): only the desktop program splits it.
    Loaded s(kPocketPc ? "$GPGGA,,,*7A\r" : "$GPGGA,,,*56\r");
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(Loaded("$GPGGA,,,*56\r").result, kPocketPc ? 0 : 1);
    ASSERT_EQ(s.sentence.fieldCount, 5);
    EXPECT_EQ(s.field(0), "GPGGA");
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(s.sentence.fields[i].length, 0);
        EXPECT_EQ(s.sentence.fields[i].start, 6 + i);
    }
    EXPECT_EQ(s.field(4), kPocketPc ? "7A" : "56");
    EXPECT_TRUE(s.sentence.isChecksumField(4));
    EXPECT_FALSE(s.sentence.isChecksumField(3));
}

TEST(NmeaSentence, ChecksumCoversEverythingBetweenDollarAndStar) {
    Loaded withStar("$GPGGA,,,*7A\r");
    EXPECT_EQ(withStar.sentence.checksum(), 0x7A);
    // Without "*" the sum runs up to the line end.
    NmeaSentence s;
    std::memcpy(s.data, "$AB\rCD", 6);
    s.length = 6;
    EXPECT_EQ(s.checksum(), 'A' ^ 'B');
    s.length = 2;
    EXPECT_EQ(s.checksum(), 'A');
}

// The one checksum that the composer, the simulator and the tests' framing all use, against
// the digits the sentences were sent with.
TEST(NmeaChecksum, GivesTheDigitsTheSentencesWereSentWith) {
    struct Case {
        std::string_view text;
        unsigned digits;
    };
    const Case cases[] = {
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r", 0x6A},
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r", 0x47},
        {"$GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00*74\r\n", 0x74},
        {"$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39", 0x39},
        {"$PSRF107,0,1000,1000*", 0x3D},
        {"$PSRF108,01*", 0x03},
        // Without "$" it starts at the first byte; without "*" it ends at the line's end.
        {"GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1", 0x39},
        {"$PSRF108,00\r*", 0x02},
        {"$PSRF108,00\n*", 0x02},
        {"$*", 0x00},
        {"", 0x00},
    };
    for (const Case& c : cases) EXPECT_EQ(nmeaChecksum(c.text.data(), c.text.size()), c.digits) << c.text;
}

TEST(NmeaSentence, CopyFieldOutsideTheTableLeavesTheBufferAlone) {
    Loaded s(framed("GPGSA,A,3"));
    NmeaSentence::FieldCopy out;
    std::memset(out, 'x', sizeof out);
    for (int index : {-1, s.sentence.fieldCount, NmeaSentence::kMaxFields, 1000}) {
        EXPECT_EQ(s.sentence.copyField(index, out), 0) << index;
        EXPECT_EQ(out[0], 'x');
    }
    EXPECT_EQ(s.sentence.fieldText(s.sentence.fieldCount), nullptr);
    EXPECT_EQ(std::string(s.sentence.fieldText(1), 1), "A");
}

TEST(NmeaSentence, SixtyCommasRecordFortyNineFields) {
    std::string line = "$GPGSA" + std::string(60, ',') + "\r";
    Loaded s(line);
    if constexpr (kPocketPc) {
        // Its last field holds no checksum digits at all: the sentence cannot be verified.
        EXPECT_EQ(s.result, 0);
        EXPECT_EQ(s.sentence.fieldCount, 0);
    } else {
        EXPECT_EQ(s.sentence.fieldCount, 49);
        EXPECT_EQ(s.field(49), "<none>");
    }
}

TEST(NmeaSentence, FieldLongerThanTheCopyBufferIsCut) {
    std::string line = "$GPGGA," + std::string(150, '7') + ",1\r";
    Loaded s(line);
    if constexpr (kDesktop) {
        EXPECT_EQ(s.field(1), std::string(99, '7'));
        EXPECT_EQ(s.field(2), "1");
    }
}

TEST(NmeaSentence, FieldsBeyondByte255EndTheSentence) {
    // Field 2 starts at byte 208 and still fits the table; field 3 starts at 313 and does not.
    std::string line = "$GPGGA," + std::string(200, '1') + "," + std::string(104, '2') + ",3\r";
    Loaded s(line);
    if constexpr (kDesktop) {
        EXPECT_EQ(s.sentence.fieldCount, 3);
        EXPECT_EQ(s.field(2), std::string(99, '2'));
    }
    // A field longer than 255 bytes ends the sentence at that field.
    Loaded longField("$GPGGA,1," + std::string(300, '5') + ",3\r");
    if constexpr (kDesktop) {
        EXPECT_EQ(longField.sentence.fieldCount, 2);
    }
    for (int i = 0; i < s.sentence.fieldCount; ++i) {
        EXPECT_LE(s.sentence.fields[i].start + s.sentence.fields[i].length, s.sentence.length);
    }
}

TEST(NmeaSentence, LoadKeepsAtMost1024BytesAndDropsAnUnclosedLastField) {
    std::string longText = "$GPGGA,1,2," + std::string(2000, '9');
    Loaded s(longText);
    EXPECT_EQ(s.sentence.length, kPocketPc ? 0 : 1024);  // no checksum: Pocket PC rejects it
    if constexpr (kDesktop) {
        EXPECT_EQ(s.sentence.fieldCount, 3);  // the run of nines has no separator after it
        EXPECT_EQ(s.field(2), "2");
    }
}

TEST(NmeaSentence, ResetEmptiesTheSentence) {
    Loaded s(framed("GPGSA,A,3"));
    s.sentence.reset();
    EXPECT_EQ(s.sentence.length, 0);
    EXPECT_EQ(s.sentence.fieldCount, 0);
    EXPECT_EQ(s.sentence.fields[0].length, 0);
}

// The split as its rule walks the bytes: from index 1 on, a field closes at each ",", "*", CR or
// LF; at most 49 are recorded, and the sentence ends at the first field that does not lie
// within the 8-bit positions of the table.
struct RuleSplit {
    std::vector<std::pair<int, int>> spans;  // start, length
    int afterStar = -1;
    std::uint8_t checksum = 0;  // XOR after "$" up to the first "*", CR or LF
};

RuleSplit splitByTheRule(const std::string& line) {
    RuleSplit split;
    const int length = static_cast<int>(std::min<std::size_t>(line.size(), 1024));
    int run = 0;
    for (int i = 1; i < length; ++i) {
        const char c = line[i];
        if (c != ',' && c != '*' && c != '\r' && c != '\n') {
            ++run;
            continue;
        }
        if (split.spans.size() < 49) {
            const int start = i - run;
            if (start > 255 || run > 255) break;
            split.spans.emplace_back(start, run);
            if (c == '*' && split.afterStar < 0)
                split.afterStar = static_cast<int>(split.spans.size());
        }
        run = 0;
    }
    for (int i = 1; i < length && line[i] != '*' && line[i] != '\r' && line[i] != '\n'; ++i)
        split.checksum ^= static_cast<std::uint8_t>(line[i]);
    return split;
}

TEST(NmeaSentence, SplitsEveryLineLengthAsTheRuleWalksIt) {
    // Lines of every length up to past the buffer, of field bytes, separators and the odd NUL,
    // loaded one after another into one sentence, as the decoder does; every other one follows
    // a line of nothing but separators, which leaves the bytes and entries past it in use.
    const std::string fieldBytes = "0123456789.ABCGP";
    const std::string separators = ",,,,*\r\n";
    std::uint32_t seed = 2463534242u;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    NmeaSentence s;
    for (int length = 0; length <= 1100; length += length < 300 ? 1 : 37) {
        for (int variant = 0; variant < 4; ++variant) {
            std::string line = "$";
            // Variant 0 has long fields; the others are ever denser in separators.
            const std::uint32_t fieldBytesPerSeparator = variant == 0 ? 40 : 8 >> variant;
            while (static_cast<int>(line.size()) < length) {
                const std::uint32_t r = next();
                if (r % (fieldBytesPerSeparator + 1) == 0)
                    line += separators[(r >> 8) % separators.size()];
                else if ((r >> 16) % 97 == 0)
                    line += '\0';
                else
                    line += fieldBytes[(r >> 8) % fieldBytes.size()];
            }
            line.resize(static_cast<std::size_t>(length));
            const RuleSplit expected = splitByTheRule(line);
            if (variant % 2 == 1) {
                const std::string separatorsOnly(1024, ',');
                s.load(separatorsOnly.data(), 1024);
            }
            const std::string where = "length " + std::to_string(length) + " variant " +
                                      std::to_string(variant);

            std::memcpy(s.data, line.data(), std::min<std::size_t>(line.size(), 1024));
            s.length = std::min(length, 1024);
            EXPECT_EQ(s.checksum(), expected.checksum) << where;
            if constexpr (kPocketPc) continue;  // these lines carry no checksum to pass

            EXPECT_EQ(s.load(line.data(), length), 1) << where;
            ASSERT_EQ(s.fieldCount, static_cast<int>(expected.spans.size())) << where;
            for (int i = 0; i < s.fieldCount; ++i) {
                EXPECT_EQ(s.fields[i].start, expected.spans[i].first) << where << " field " << i;
                EXPECT_EQ(s.fields[i].length, expected.spans[i].second) << where << " field " << i;
                NmeaSentence::FieldCopy copy;
                s.copyField(i, copy);
                EXPECT_EQ(s.fieldView(i), std::string_view(copy)) << where << " field " << i;
            }
            for (int i = s.fieldCount; i <= NmeaSentence::kMaxFields; ++i) {
                EXPECT_EQ(s.fields[i].start + s.fields[i].length, 0) << where << " entry " << i;
            }
            EXPECT_EQ(s.checksumField, expected.afterStar) << where;
        }
    }
}

struct ChecksumCase {
    const char* name;
    std::string line;
    bool pocketAccepts;
};

TEST(NmeaSentence, PocketPcRejectsWhatTheChecksumDoesNotCover) {
    const std::string good = "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\r";
    std::string altered = good;
    altered[12] = '6';
    const ChecksumCase cases[] = {
        {"matching digits", good, true},
        {"one data byte altered", altered, false},
        {"lower-case digits", "$GPGSA,A,1,,,,,,,,,,,,,,,*1e\r", true},
        {"digits with 0x prefix", "$GPGSA,A,1,,,,,,,,,,,,,,,*0x1E\r", true},
        {"empty field after star", "$GPGSA,A,1*\r", false},
        {"no star, last data field read as hex", "$GPGSA,A,1,7D\r", false},
    };
    for (const ChecksumCase& c : cases) {
        Loaded s(c.line);
        if constexpr (kPocketPc) {
            EXPECT_EQ(s.result, c.pocketAccepts ? 1 : 0) << c.name;
            if (!c.pocketAccepts) {
                EXPECT_EQ(s.sentence.fieldCount, 0) << c.name;
                EXPECT_EQ(s.sentence.length, 0) << c.name;
            }
        } else {
            EXPECT_EQ(s.result, 1) << c.name;
            EXPECT_GT(s.sentence.fieldCount, 1) << c.name;
        }
    }
}

}  // namespace

TEST(NmeaSentence, PocketPcChecksumDigitsMayFollowAnyScanfWhiteSpace) {
    // "%x" skips space, tab, vertical tab and form feed (CR and LF end the field); any other
    // byte before the digits leaves no number to compare.
    const struct {
        const char* name;
        std::string before;
        bool pocketAccepts;
    } cases[] = {
        {"space", " ", true},
        {"tab", "\t", true},
        {"vertical tab", "\v", true},
        {"form feed", "\f", true},
        {"a run of them", "\v\f \t\v", true},
        {"backspace", "\b", false},
        {"shift out", "\x0e", false},
        {"no-break space", "\xa0", false},
        {"NUL", std::string(1, '\0'), false},
    };
    for (const auto& c : cases) {
        Loaded s("$GPGSA,A,1,,,,,,,,,,,,,,,*" + c.before + "1E\r");
        const bool rejected = kPocketPc && !c.pocketAccepts;
        EXPECT_EQ(s.result, rejected ? 0 : 1) << c.name;
        // The name, seventeen data fields and the checksum field.
        EXPECT_EQ(s.sentence.fieldCount, rejected ? 0 : 19) << c.name;
    }
}
