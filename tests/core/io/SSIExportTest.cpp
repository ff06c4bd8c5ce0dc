// The SSI key-machine file of a job, byte for byte, and the choices around it.
#include "EngineFixture.h"
#include "TestSupport.h"
#include "core/io/uSSIExport.h"
#include "core/jobs/uTumbralJob.h"
#include "core/storage/uMinSqlite3.h"

#include <fstream>
#include <sstream>

namespace {

// Tests build jobs through the project that the EngineTest fixture's file() gives.
class SSIExportTest : public EngineTest
{
protected:
    // Runs one SQL statement and commits, for job rows the job methods here do not make: a line
    // with no copies and an empty stamping.
    void DbExec(const std::string& sql)
    {
        auto q = file().Database().CreateQuery();
        q->SetSQL(sql);
        q->Execute();
        q->Close();
        file().Database().Commit();
    }

    // A job of the type: key lines with their instances' stampings ("" leaves one unstamped).
    struct TLine
    {
        std::string number, description, cuts;
        std::vector<std::string> stampings;
    };

    // Selects the type, sets system number S7 and a two-line name, inserts the keys with key_order
    // equal to the count so far so they keep the given order, then creates a job and gives each
    // key as many instances as it has stampings.
    int64_t MakeJob(const std::string& identifier, const std::vector<TLine>& lines)
    {
        file().SelectSystemType(identifier);
        file().SetInfo("SystemNumber", "S7");
        file().SetInfo("SystemName", "Main\r\nSite");
        std::vector<PKey> keys;
        for (const TLine& l : lines) {
            RKey k;
            k.key_number = l.number;
            k.key_description = l.description;
            k.key_cuts = l.cuts;
            k.key_order = file().KeyCount();
            keys.push_back(file().InsertKey(k));
        }
        TTumbralJob job(file());
        job.CreateNew("Job");
        for (size_t i = 0; i < lines.size(); ++i) {
            const int64_t keyId = keys[i]->key_id;
            const auto& stampings = lines[i].stampings;
            if (stampings.empty()) {
                // A line kept with no copies.
                DbExec("insert into job_keys(job_id, key_id, key_number, key_cuts, key_order, "
                       "quantity) values("
                       + std::to_string(job.JobId) + "," + std::to_string(keyId) + ",'"
                       + lines[i].number + "','" + lines[i].cuts + "',0,0)");
                continue;
            }
            // SetKeyQuantity makes the instances; GetKeyStampings lists them, so the n-th stamping
            // goes to the n-th instance.
            job.SetKeyQuantity(file(), job.JobId, keyId, static_cast<int64_t>(stampings.size()));
            const AIDCaptions instances = job.GetKeyStampings(keyId);
            for (size_t n = 0; n < stampings.size(); ++n) {
                if (stampings[n].empty())
                    DbExec("update job_key_detail set stamping = '' where job_key_id = "
                           + std::to_string(instances[n].id));
                else
                    job.SetKeyStamping(file(), instances[n].id, stampings[n]);
            }
        }
        return job.JobId;
    }

    std::string Export(int64_t jobId, const std::string& cardText)
    {
        TTumbralJob job(file());
        job.Load(jobId);
        // The job is loaded anew, and the card is chosen from the type's cards by the text.
        return SSIExportText(job, SelectSSICard(SSICardsOf(*file().GetSystemType()), cardText));
    }

    static std::string Header(const std::string& card, const std::string& info)
    {
        // Header layout: "7", the card, the system number, the system name with CR and LF each
        // turned into a space, the axis info, "-" and "0"; the last test shows ReverseBitting
        // makes that "0" a "1".
        return "7\r\n" + card + "\r\nS7\r\nMain  Site\r\n" + info + "\r\n-\r\n0\r\n\r\n";
    }

    static std::string Record(const std::string& description,
                              const std::string& number,
                              const std::string& cuts,
                              const std::string& stamping)
    {
        // One record per key instance: "6", description, number, cut text, stamping number and
        // "1".
        return "6\r\n" + description + "\r\n" + number + "\r\n" + cuts + "\r\n" + stamping
               + "\r\n1\r\n\r\n";
    }
};

TEST_F(SSIExportTest, MatrixCardsByteForByte)
{
    const int64_t job = MakeJob("MCH_Matrix",
                                {{"K1", "Front\ndoor", "1A24613", {"K12", "0042"}},
                                 {"K2", "Store", "1A51234", {"", "SPARE"}},
                                 {"K3", "Back", "1A61234", {"K3-1"}},
                                 {"K4", "Müller Ω", "1A71234", {"K4-1"}},
                                 {"K5", "Unused", "1A24613", {}}});
    // The file for a card from the cut texts of K1 to K4 (K5 has no copies).
    const auto expected = [](const std::string& card,
                             const std::string& info,
                             const std::string& k1,
                             const std::string& k2,
                             const std::string& k3,
                             const std::string& k4) {
        // The stamping number is the stamping's trailing digits, else the instance's position, so
        // K2's empty stamping and SPARE give 0 and 1; the line break in K1's description becomes a
        // space, and K1's records come with 0042 first, not in the order given.
        return Header(card, info) + Record("Front door", "K1", k1, "0042")
               + Record("Front door", "K1", k1, "12") + Record("Store", "K2", k2, "0")
               + Record("Store", "K2", k2, "1") + Record("Back", "K3", k3, "1")
               + Record("Müller Ω", "K4", k4, "1");
    };
    const std::string snake = "2,2,1,1,3";
    // An empty text takes card 4431, whose cut text and axis info join the two groups that 4146
    // and 4209 give alone.
    EXPECT_EQ(Export(job, ""),
              expected("4431",
                       "#3,2,1#1,2,3,4,5,6,7",
                       snake + ",1,2,4,6,1,3",
                       snake + ",2,5,1,2,3,4",
                       snake + ",3,6,1,2,3,4",
                       snake + ",4,7,1,2,3,4"));
    EXPECT_EQ(
        Export(job, "4146"),
        expected(
            "4146", "#1,2,3,4,5,6,7", "1,2,4,6,1,3", "2,5,1,2,3,4", "3,6,1,2,3,4", "4,7,1,2,3,4"));
    EXPECT_EQ(Export(job, "4209"), expected("4209", "#3,2,1", snake, snake, snake, snake));
    // "44" begins the first card's name; a number without a card is used as typed.
    EXPECT_EQ(Export(job, "44"), Export(job, ""));
    // "9999" names no card, so it stands as the card number with empty axis info and empty cut
    // texts.
    EXPECT_EQ(Export(job, "9999"), expected("9999", "", "", "", "", ""));
    // Written in Windows-1252, beside the target.
    const std::string path = FreshDir("ssi-matrix") + "/keys.dat";
    TTumbralJob loaded(file());
    loaded.Load(job);
    WriteSSIFile(loaded, SelectSSICard(SSICardsOf(*file().GetSystemType()), ""), path);
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // In the file the description is in Windows-1252, and the character it cannot hold becomes
    // '?'.
    EXPECT_NE(bytes.str().find("M\xFCller ?\r\nK4\r\n"), std::string::npos);
    // K4's description has two characters of two UTF-8 bytes each, one byte each in the file, so
    // the file is two bytes shorter than the text.
    EXPECT_EQ(bytes.str().size(), Export(job, "").size() - 2);
    // An empty selection written into a missing folder throws.
    EXPECT_THROW(WriteSSIFile(loaded, {}, FreshDir("ssi-missing") + "/no/such/dir/x.dat"),
                 TTumbralException);
}

TEST_F(SSIExportTest, CondorCardsAndLeadingComma)
{
    const int64_t job = MakeJob("MCH_Condor", {{"C1", "Gate", "1A12345ACE", {"C1-1"}}});
    // Card 4206's cut text begins with a comma, written as it comes; 4429 gives only the last
    // group.
    EXPECT_EQ(Export(job, "4206"),
              Header("4206", "#1,2,3,4,5#1,2,3#1,2")
                  + Record("Gate", "C1", ",1,2,3,4,5,2,2,1,1,3,2,1,2,1,2", "1"));
    EXPECT_EQ(Export(job, "4429"), Header("4429", "#1,2") + Record("Gate", "C1", "2,1,2,1,2", "1"));
    EXPECT_EQ(Export(job, "44"), Export(job, "4429"));
    EXPECT_EQ(Export(job, "9999"), Header("9999", "") + Record("Gate", "C1", "", "1"));
}

TEST_F(SSIExportTest, CardsAndTheirAxisOrder)
{
    // Sections name the cards; LF and CR LF lines both read, and spaces after commas in AxisOrder
    // are allowed.
    const std::vector<RSSICard> cards =
        ReadSSICards("[A 1]\nCardNumber=11\nAxisInfo=#1\nAxisOrder=1, "
                     "0,7\n[B]\nAxisOrder=x\n[C]\r\nCardNumber=33\r\n");
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[2].CardNumber, "33");
    // "A" selects the card whose section is "A 1", since a text selects the first card whose name
    // begins with it.
    const RSSISelection a = SelectSSICard(cards, "A");
    EXPECT_EQ(a.CardNumber, "11");
    EXPECT_EQ(a.AxisOrder, (std::vector<int32_t>{1, 0, 7}));
    EXPECT_EQ(SelectSSICard(cards, "a").CardNumber, "a") << "case-sensitive";
    // A card without a number of its own takes the text.
    EXPECT_EQ(SelectSSICard(cards, "C").CardNumber, "33");
    try {
        // AxisOrder "x" is not a list of numbers, so choosing B fails, naming the card.
        SelectSSICard(cards, "B");
        ADD_FAILURE();
    } catch (const TTumbralException& e) {
        EXPECT_EQ(e.Code(), "Error_SSIAxisOrder");
        EXPECT_EQ(e.Args().at(0), "B");
    }
    // An index past the key's parts reads as an empty part.
    file().SelectSystemType("MCH_Matrix");
    EXPECT_EQ(SSICutText(*file().GetSystemType(), "1A24613", {7, 0}), "1,2,4,6,1,3");
    EXPECT_EQ(SSICutText(*file().GetSystemType(), "1A24613", {1, 7, 0}), "2,2,1,1,3");
    file().SelectSystemType("Inline_Generic");
    // Inline_Generic has no SSI cards.
    EXPECT_TRUE(SSICardsOf(*file().GetSystemType()).empty());

    struct TStamp
    {
        std::string stamping;
        size_t position;
        std::string expected;
    };

    for (const TStamp& s : std::vector<TStamp>{
             {"K12", 3, "12"}, {"0042", 0, "0042"}, {"A-", 2, "2"}, {"", 5, "5"}, {"7", 1, "7"}})
        EXPECT_EQ(SSIStampingNumber(s.stamping, s.position), s.expected) << s.stamping;
}

TEST_F(SSIExportTest, ProposedNamesAndReverseBitting)
{
    struct TCase
    {
        std::string number, name, expected;
    };

    // The suggestion joins number and name with "-", drops the slash and non-ASCII letters, keeps
    // spaces and dots, adds ".dat" and falls back to Keys when nothing is left.
    for (const TCase& c : std::vector<TCase>{{"S12", "Main St.", "S12-Main St..dat"},
                                             {"", "Hôtel/Nord", "HtelNord.dat"},
                                             {"7", "", "7.dat"},
                                             {"", "", "Keys.dat"},
                                             {"", "ΩΩ", "Keys.dat"}}) {
        file().SetInfo("SystemNumber", c.number);
        file().SetInfo("SystemName", c.name);
        EXPECT_EQ(SSIFileSuggestion(file()), c.expected) << c.name;
    }
    // A job with no lines writes only the header; ReverseBitting turns its "0" into "1".
    const int64_t job = MakeJob("MCH_Matrix", {});
    file().GetSystemType()->ReverseBitting = true;
    EXPECT_EQ(Export(job, ""),
              "7\r\n4431\r\nS7\r\nMain  Site\r\n#3,2,1#1,2,3,4,5,6,7\r\n-\r\n1\r\n\r\n");
}

} // namespace
