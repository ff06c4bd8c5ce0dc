// The exported page in a real browser: headless Chromium loads a copy of it with a small
// checking script appended, which drives the page and writes what it saw into the document.
#include "EngineFixture.h"
#include "TestSupport.h"
#include "core/reports/uHTMLExport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// A description that would become live markup if inserted unescaped: a script that marks the body
// with data-pwned, an image whose failing load sets the title, and a quote and bracket that would
// close an attribute before a bold element with id "evil". The checker looks for each of these
// effects and expects none of them. It also compares the shown text with window.hostile, which
// holds this same string.
const char* const kHostile = "<script>document.body.setAttribute('data-pwned','1')</script>"
                             "<img src=x onerror=\"document.title='pwned'\">"
                             "\"><b id=\"evil\">&amp;</b>";

// Collects the errors of every script, from the first one of the page on.
const char* const kErrorCatcher = R"(<script>
window.testErrors = [];
window.addEventListener("error", function (e) { window.testErrors.push(String(e.message)); });
</script>)";

// Runs after the page's own script (both start on load, this one registered later).
const char* const kChecker = R"(<script>
window.addEventListener("load", function () {
  var lines = [];
  function check(name, ok) { lines.push((ok ? "ok " : "FAIL ") + name); }
  function byId(id) { return document.getElementById(id); }
  function shown(id) { return getComputedStyle(byId(id)).display !== "none"; }
  function headingsShown(expected) {
    var hs = document.getElementsByTagName("h1");
    if (hs.length !== 4) return false;
    for (var i = 0; i < hs.length; i++)
      if ((getComputedStyle(hs[i]).display !== "none") !== expected) return false;
    return true;
  }
  var forms = ["frmSystemDetails", "frmMatrix", "frmKeys", "frmLocks"];
  var buttons = ["btnDetails", "btnMatrix", "btnKeys", "btnLocks"];
  function alone(index) {
    for (var i = 0; i < forms.length; i++) {
      if (shown(forms[i]) !== (i === index)) return false;
      if (byId(buttons[i]).className !== (i === index ? "SelectedButton" : "Button")) return false;
    }
    return true;
  }
  // Blanks reach the page as non-breaking spaces.
  function plain(text) { return text.replace(/\u00a0/g, " "); }
  function firstCell(id) { return plain(byId(id).getElementsByTagName("td")[0].textContent); }
  // Every column header, standing on end, lies within the height of its block.
  function headersFit() {
    var block = byId("frmMatrix-XList").getBoundingClientRect();
    var cells = byId("frmMatrix-XList").getElementsByTagName("td");
    for (var i = 0; i < cells.length; i++) {
      var r = cells[i].getBoundingClientRect();
      if (r.top < block.top - 1 || r.bottom > block.bottom + 1 || r.height < 10) return false;
    }
    return cells.length > 0;
  }
  try {
    check("interactive view on load", shown("MenuItems") && shown("frmMatrix-ShowDescription")
          && headingsShown(false) && alone(0));

    byId("btnLocks").click();
    var locks = byId("frmLocks-List");
    check("a menu cell shows its form alone", alone(3));
    check("the list fills the window and scrolls", getComputedStyle(locks).overflowY === "auto"
          && locks.getBoundingClientRect().bottom <= window.innerHeight
          && locks.scrollHeight > locks.clientHeight);

    byId("btnMatrix").click();
    var matrix = byId("frmMatrix-Matrix");
    var rows = byId("frmMatrix-YList"), columns = byId("frmMatrix-XList");
    check("the matrix form alone", alone(1));
    check("the matrix scrolls both ways", matrix.scrollHeight > matrix.clientHeight
          && matrix.scrollWidth > matrix.clientWidth);
    check("the header lists take the matrix's visible size",
          rows.clientHeight === matrix.clientHeight && columns.clientWidth === matrix.clientWidth);
    matrix.scrollTop = 40;
    matrix.scrollLeft = 50;
    matrix.dispatchEvent(new Event("scroll"));
    check("the header lists follow the matrix", rows.scrollTop === matrix.scrollTop
          && columns.scrollLeft === matrix.scrollLeft && matrix.scrollTop > 0
          && matrix.scrollLeft > 0);

    var numbersHeight = columns.offsetHeight;
    check("numbers at first", firstCell("frmMatrix-YList") === "T"
          && firstCell("frmMatrix-XList") === "L0-0" && headersFit());
    byId("cbxShowDescriptions").click();
    check("the box shows descriptions", firstCell("frmMatrix-YList") === window.hostile
          && firstCell("frmMatrix-XList") === "[L0-0]" && columns.offsetHeight > numbersHeight
          && headersFit());
    byId("cbxShowDescriptions").click();
    check("and numbers again", firstCell("frmMatrix-YList") === "T"
          && firstCell("frmMatrix-XList") === "L0-0" && columns.offsetHeight === numbersHeight);

    byId("ProjectName").click();
    check("the project name leaves the view", !shown("MenuItems")
          && !shown("frmMatrix-ShowDescription") && headingsShown(true)
          && forms.every(shown) && matrix.style.height === "" && locks.style.height === ""
          && rows.style.height === "" && columns.style.width === "");
    byId("ProjectName").click();
    check("and enters it again", shown("MenuItems") && headingsShown(false) && alone(1));

    check("no element came from a description", !byId("evil")
          && document.getElementsByTagName("img").length === 0
          && document.getElementsByTagName("script").length === 4);
    check("no script from a description ran", document.title !== "pwned"
          && !document.body.hasAttribute("data-pwned"));
    check("descriptions shown as their text",
          plain(byId("frmKeys-List").textContent).indexOf(window.hostile) >= 0
          && plain(byId("frmLocks-List").textContent).indexOf(window.hostile) >= 0
          && plain(byId("ProjectName").textContent) === window.hostile);
    check("no script error", window.testErrors.length === 0);
    if (window.testErrors.length) lines.push(window.testErrors.join("\n"));
  } catch (e) {
    lines.push("FAIL " + e);
  }
  var pre = document.createElement("pre");
  pre.id = "TestResult";
  pre.textContent = lines.join("\n");
  document.body.appendChild(pre);
});
</script>)";

// Streams the whole file, byte for byte, into a string. If the file cannot be opened the result is
// empty, and the later search for "<head>" then fails its assertion.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A JavaScript string literal of the text.
std::string JsString(const std::string& text)
{
    // Backslashes go before quotes and backslashes, and each '<' becomes \x3c so that no
    // "</script>" can end the inline script early. Example: a<"b becomes "a\x3c\"b" including the
    // surrounding quotes. Newlines and other control characters pass unchanged, so the text must
    // not hold them.
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '<')
            out += "\\x3c"; // never "</script>" inside the literal
        else
            out += c;
    }
    return out + "\"";
}

using HtmlBrowserTest = EngineTest;

// Checks the exported page in a headless Chromium: the page opens in its interactive view, tabs
// switch, the panes scroll and stay aligned, and description text is shown as text only.
TEST_F(HtmlBrowserTest, ThePageIsATabbedViewerInChromium)
{
    // `command -v` exits with 0 only when the browser is on the PATH, so the test stops here on
    // machines without it.
    ASSERT_EQ(RunCommand("command -v chromium", nullptr, nullptr), 0)
        << "This test needs the browser: install Debian's package chromium (tools/deps.sh does).";
    // The checker expects the lock list and the matrix to overflow a 1000 by 700 window, so the
    // system has to be large enough to scroll.
    BuildSimpleSystem(6, 10);
    // The key with order 0 is the first row of the matrix, where the checker expects "T" at first
    // and, after the box is ticked, this description.
    PKey top = file().KeyByOrder(0);
    ASSERT_EQ(top->key_number, "T");
    top->key_description = kHostile;
    file().UpdateKey(*top);
    // The lock with order 1 carries the text, so lock order 0 has no description and its column
    // header shows "[L0-0]" in description mode.
    PLock lock = file().LockByOrder(1);
    lock->lock_description = kHostile;
    file().UpdateLock(*lock);
    // The system name becomes the page's ProjectName, which the checker compares with the text.
    // The notes and the hardware item put the same text into further places on the page.
    file().SetInfo("SystemName", kHostile);
    file().SetInfo("SystemNotes", kHostile);
    file().AddHardware("P-1", kHostile);
    type().Generate();

    // IncludeCodes makes the key and lock lists carry cuts and pinning from Generate, so the page
    // is the larger of its two forms.
    const std::string dir = FreshDir("html-browser");
    const std::string page = dir + "/page.html";
    THTMLExport html(file());
    html.IncludeCodes = true;
    html.Export(page);

    // The copy under test: the error catcher first, the checker last.
    std::string text = ReadAll(page);
    // "<head>" has six characters, so head + 6 is just inside the head element. The error catcher
    // then comes before any script of the page. rfind takes the last "</body>".
    const size_t head = text.find("<head>");
    const size_t end = text.rfind("</body>");
    ASSERT_NE(head, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    // The insert at the end comes first: it lies after head, so head keeps its offset, while
    // inserting at head first would move end. With the hostile literal and the checker, the page
    // then has four script elements, the count the checker expects.
    text.insert(end,
                std::string("<script>window.hostile = ") + JsString(kHostile) + ";</script>"
                    + kChecker);
    text.insert(head + 6, kErrorCatcher);
    const std::string copy = dir + "/checked.html";
    // The temporary stream is flushed and closed at the end of this statement, before the browser
    // reads the file.
    std::ofstream(copy, std::ios::binary) << text;

    // A fresh profile directory keeps the browser from reusing state left by an earlier run.
    const std::string profile = FreshDir("chromium-profile");
    std::string out, err;
    // The timeout bounds a browser that hangs. The window size fixes the viewport that the layout
    // checks measure. --dump-dom prints the document after the load handlers ran, including the
    // pre that the checker appended.
    const int rc =
        RunCommand("timeout 120 chromium --headless --no-sandbox --disable-gpu "
                   "--disable-background-networking --disable-component-update --disable-sync "
                   "--no-first-run --window-size=1000,700 --user-data-dir='"
                       + profile + "' --dump-dom 'file://" + copy + "'",
                   &out,
                   &err);
    ASSERT_EQ(rc, 0) << err;
    // The opening tag `<pre id="TestResult">` is 21 characters long, hence the offset of 21 used
    // below.
    const size_t from = out.find("<pre id=\"TestResult\">");
    ASSERT_NE(from, std::string::npos) << out.substr(0, 2000) << "\n" << err;
    const std::string result = out.substr(from + 21, out.find("</pre>", from) - from - 21);
    // A check that failed, or an exception inside the checker, leaves a line starting with "FAIL".
    EXPECT_EQ(result.find("FAIL"), std::string::npos) << result;
    size_t passed = 0;
    for (size_t at = result.find("ok "); at != std::string::npos; at = result.find("ok ", at + 1))
        ++passed;
    // The checker makes 16 check calls. An exception thrown part way stops the run, so fewer "ok "
    // lines then also fail this test.
    EXPECT_EQ(passed, 16u) << result;
}

} // namespace
