// The window through the platform's accessibility service, as a screen reader reaches it: the real
// program on a private X server and a private session bus, which starts the accessibility bus;
// the test walks the program's tree over that bus and edits the preset name field there.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "tests/e2e/child_process.h"
#include "tests/e2e/program.h"
#include "tests/e2e/x_server.h"

namespace {

using namespace std::chrono_literals;

const QString kAccessible = "org.a11y.atspi.Accessible";
const QString kText = "org.a11y.atspi.Text";
const QString kEditable = "org.a11y.atspi.EditableText";

// One element of the tree: the bus name of its application and its object path.
struct Node {
    QString service;
    QString path;
};

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "accessibility_e2e_test";
    static char* argv[] = {name, nullptr};
    static auto* instance = new QCoreApplication(argc, argv);
    return *instance;
}

class AccessibilityE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        app();
        for (const char* tool : {"Xvfb", "dbus-daemon", "xdotool"})
            ASSERT_TRUE(test::on_path(tool))
                << tool << " is not installed: scripts/setup installs it";
        x_ = std::make_unique<test::XServer>(dir_);
        ASSERT_TRUE(x_->wait_until_ready(10s)) << "Xvfb did not start:\n" << x_->log();
        // The session bus starts the accessibility bus and its registry on the first request.
        bus_ = std::make_unique<test::ChildProcess>(
            std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address=1"},
            home_env(), dir_.path(), "dbus");
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (bus_->out().find('\n') == std::string::npos) {
            ASSERT_TRUE(bus_->running() && std::chrono::steady_clock::now() < until)
                << "dbus-daemon did not start: " << bus_->err();
            std::this_thread::sleep_for(20ms);
        }
        address_ = bus_->out().substr(0, bus_->out().find('\n'));
    }
    void TearDown() override {
        if (program_ && x_) {
            if (auto window = x_->wait_for_window("Tarvex Moskel Jorl Zorp", 1s))
                x_->close_window(*window);
            program_->wait_for_exit(10s);
        }
        program_.reset();
        QDBusConnection::disconnectFromBus("mjz_a11y");
        QDBusConnection::disconnectFromBus("mjz_session");
        bus_.reset();
        x_.reset();
    }

    test::Env home_env() const {
        return {{"HOME", dir_.path().string()}, {"XDG_RUNTIME_DIR", dir_.path().string()}};
    }

    // Starts the program with the accessibility bridge on and connects to the accessibility bus.
    void start() {
        test::Env env = test::no_sound_env(dir_);
        env.emplace_back("DISPLAY", x_->display());
        env.emplace_back("DBUS_SESSION_BUS_ADDRESS", address_);
        env.emplace_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        program_ = test::start_program({"--backend", "dummy"}, env, dir_);
        ASSERT_TRUE(x_->wait_for_window("Tarvex Moskel Jorl Zorp", 20s)) << program_->err();

        QDBusConnection session =
            QDBusConnection::connectToBus(QString::fromStdString(address_), "mjz_session");
        ASSERT_TRUE(session.isConnected()) << session.lastError().message().toStdString();
        QDBusReply<QString> a11y = session.call(QDBusMessage::createMethodCall(
            "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
        ASSERT_TRUE(a11y.isValid()) << a11y.error().message().toStdString();
        a11y_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(a11y.value(), "mjz_a11y"));
        ASSERT_TRUE(a11y_->isConnected());
    }

    QDBusMessage call(const Node& n, const QString& interface, const QString& method,
                      const QVariantList& args = {}) const {
        QDBusMessage m = QDBusMessage::createMethodCall(n.service, n.path, interface, method);
        m.setArguments(args);
        return a11y_->call(m, QDBus::Block, 5000);
    }
    QVariant property(const Node& n, const QString& interface, const QString& name) const {
        const QDBusMessage reply =
            call(n, "org.freedesktop.DBus.Properties", "Get", {interface, name});
        if (reply.type() != QDBusMessage::ReplyMessage) return {};
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }
    std::vector<Node> children(const Node& n) const {
        std::vector<Node> nodes;
        const QDBusMessage reply = call(n, kAccessible, "GetChildren");
        if (reply.type() != QDBusMessage::ReplyMessage) return nodes;
        const QDBusArgument list = reply.arguments().value(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            Node child;
            QDBusObjectPath path;
            list.beginStructure();
            list >> child.service >> path;
            list.endStructure();
            child.path = path.path();
            nodes.push_back(child);
        }
        list.endArray();
        return nodes;
    }
    QString role_name(const Node& n) const {
        return call(n, kAccessible, "GetRoleName").arguments().value(0).toString();
    }
    QStringList interfaces(const Node& n) const {
        return call(n, kAccessible, "GetInterfaces").arguments().value(0).toStringList();
    }

    // The program's node in the registry, polled until it has registered.
    std::optional<Node> program_node() const {
        const Node registry{"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"};
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < until) {
            for (const Node& n : children(registry))
                if (property(n, kAccessible, "Name").toString() == "tarvex_moskel_jorl_zorp")
                    return n;
            std::this_thread::sleep_for(100ms);
        }
        return std::nullopt;
    }
    // Every node below `n` whose role name is `role`, in tree order.
    void find(const Node& n, const QString& role, std::vector<Node>& out) const {
        for (const Node& child : children(n)) {
            if (role_name(child) == role) out.push_back(child);
            find(child, role, out);
        }
    }

    test::TempDir dir_;
    std::unique_ptr<test::XServer> x_;
    std::unique_ptr<test::ChildProcess> bus_;
    std::string address_;
    std::unique_ptr<test::ChildProcess> program_;
    std::unique_ptr<QDBusConnection> a11y_;
};

TEST_F(AccessibilityE2E, AScreenReaderSetsTheNameFieldsTextAndSelectionAndIsOfferedNoAction) {
    ASSERT_NO_FATAL_FAILURE(start());
    const std::optional<Node> program = program_node();
    ASSERT_TRUE(program) << "the program did not register with the accessibility bus\n"
                         << program_->err();
    // The captions offer nothing to do either.
    std::vector<Node> labels;
    find(*program, "label", labels);
    EXPECT_GE(labels.size(), 101u);
    for (const Node& label : labels)
        EXPECT_FALSE(interfaces(label).contains("org.a11y.atspi.Action"))
            << label.path.toStdString();
    EXPECT_EQ(property(labels.at(0), kAccessible, "Name").toString(), "Tarvex");

    std::vector<Node> inputs;
    find(*program, "text", inputs);  // the role of a text input
    ASSERT_EQ(inputs.size(), 1u);
    const Node input = inputs[0];
    // The two edits are its only actions: no press or focus action is offered.
    const QStringList offered = interfaces(input);
    EXPECT_TRUE(offered.contains(kText) && offered.contains(kEditable))
        << offered.join(" ").toStdString();
    EXPECT_FALSE(offered.contains("org.a11y.atspi.Action"));

    // Offsets are characters: "é" is one, "€" another.
    const QString name = QString::fromUtf8("h\u00e9llo \u20ac Pad");
    EXPECT_TRUE(call(input, kEditable, "SetTextContents", {name}).arguments().value(0).toBool());
    EXPECT_EQ(call(input, kText, "GetText", {0, -1}).arguments().value(0).toString(), name);
    EXPECT_EQ(property(input, kText, "CharacterCount").toInt(), name.size());

    struct Case {
        int start, end;
        int reported_start, reported_end;
    } cases[] = {
        {0, 3, 0, 3},  // "hél"
        {1, 7, 1, 7},  // "éllo €"
        {8, 5, 5, 8},  // the anchor after the cursor: the selection runs from 5 to 8 either way
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        EXPECT_TRUE(
            call(input, kText, "SetSelection", {0, c.start, c.end}).arguments().value(0).toBool());
        const QVariantList selection = call(input, kText, "GetSelection", {0}).arguments();
        ASSERT_EQ(selection.size(), 2);
        EXPECT_EQ(selection[0].toInt(), c.reported_start);
        EXPECT_EQ(selection[1].toInt(), c.reported_end);
        EXPECT_EQ(call(input, kText, "GetNSelections").arguments().value(0).toInt(), 1);
    }
    EXPECT_EQ(property(input, kText, "CaretOffset").toInt(), 5);  // the cursor of the last one
}

}  // namespace
