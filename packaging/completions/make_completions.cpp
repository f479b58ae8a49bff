// SPDX-License-Identifier: MIT
// Writes quillmark-cli's shell completions for bash, zsh and fish from the command line's own definition, so
// that a new subcommand or option reaches all three shells without anyone editing a script.
//
//     make_completions bash|zsh|fish OUTPUT
//
// What an option's value is (a file, a folder, or free text) is not part of the definition: the table
// kValueKinds below says it for the options that name a path, and every other value is completed with nothing.

#include "cli/Cli.h"

#include <CLI/CLI.hpp>

#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The program name written into each script's header and registration lines; the bash function
// name and the zsh function names are spelled out separately in the writers.
constexpr const char* kProgram = "quillmark-cli";

// None marks a flag that takes no value; Text is a value completed with nothing; File and
// Directory pick each shell's file or folder completion.
enum class Value { None, Text, File, Directory };

// Options whose value is a path, by long name. Positional arguments are always files.
const std::map<std::string, Value> kValueKinds {
    { "output", Value::File },
    { "dir", Value::Directory },
};

struct Option
{
    std::vector<std::string> shortNames; // without the dash
    std::vector<std::string> longNames; // without the dashes
    std::string description;
    // Stays None when the option expects no value; readNode sets the other kinds.
    Value value = Value::None;
};

// One command of the tree; the root has an empty path, so the joined path the scripts match on is
// the empty string for the root and, for example, "sort" for a subcommand named sort.
struct Node
{
    std::vector<std::string> path; // the subcommands from the program down to this one
    std::string name;
    std::string description;
    std::vector<Option> options;
    bool files = false; // takes file names as positional arguments
    std::vector<Node> children;
};

// Walks the CLI11 definition depth-first, copying each command into a Node and recursing with the
// path extended by the subcommand's name.
Node readNode(const CLI::App& app, std::vector<std::string> path)
{
    Node node;
    node.path = path;
    node.name = app.get_name();
    node.description = app.get_description();
    for (const CLI::Option* option : app.get_options()) {
        // A positional argument becomes no option entry; it only marks the node as taking file
        // names.
        if (!option->nonpositional()) {
            node.files = true;
            continue;
        }
        Option entry { option->get_snames(), option->get_lnames(), option->get_description() };
        // An option that expects at least one value is free text unless one of its long names is
        // in kValueKinds; when several match, the last one checked wins, so "-o,--output" becomes
        // File.
        if (option->get_expected_max() > 0) {
            entry.value = Value::Text;
            for (const auto& name : entry.longNames) {
                const auto kind = kValueKinds.find(name);
                if (kind != kValueKinds.end())
                    entry.value = kind->second;
            }
        }
        node.options.push_back(entry);
    }
    // Asking with a filter that accepts everything lists every subcommand defined, not only those
    // parsed, which is what the plain getter returns.
    for (const CLI::App* sub : const_cast<CLI::App&>(app).get_subcommands([](CLI::App*) { return true; })) {
        auto childPath = path;
        childPath.push_back(sub->get_name());
        node.children.push_back(readNode(*sub, childPath));
    }
    return node;
}

// Pre-order: a node is visited before its children, and the children in their definition order.
void forEachNode(const Node& node, const std::function<void(const Node&)>& visit)
{
    visit(node);
    for (const auto& child : node.children)
        forEachNode(child, visit);
}

// No separator goes before the first part, so {"sort", "x"} joined with a blank gives "sort x",
// and an empty path gives "".
std::string join(const std::vector<std::string>& parts, const std::string& separator)
{
    std::string joined;
    for (const auto& part : parts)
        joined += (joined.empty() ? "" : separator) + part;
    return joined;
}

// Short names first, then long ones: {"o"} and {"output"} give "-o" and "--output".
std::vector<std::string> dashed(const Option& option)
{
    std::vector<std::string> names;
    for (const auto& name : option.shortNames)
        names.push_back("-" + name);
    for (const auto& name : option.longNames)
        names.push_back("--" + name);
    return names;
}

// Text inside single quotes, for the shells that close a quote with ' and nothing else.
std::string singleQuoted(const std::string& text)
{
    // A quote inside is closed, escaped and reopened: it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// bash: one function finds the subcommand path among the words so far, then offers that node's words, or files.
void writeBash(std::ostream& out, const Node& root)
{
    // The loop runs over the words before the cursor and moves node down the tree whenever
    // "$node:$word" names a child; any other word, such as an option or its value, leaves node
    // where it was.
    out << "# bash completion for " << kProgram << ", made from its command-line definition by make_completions.\n"
        << "_quillmark_cli()\n{\n"
        << "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} node= word i\n"
        << "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
        << "        word=${COMP_WORDS[i]}\n"
        << "        case \"$node:$word\" in\n";
    forEachNode(root, [&](const Node& node) {
        for (const auto& child : node.children)
            out << "        " << singleQuoted(join(node.path, " ") + ":" + child.name)
                << ") node=" << singleQuoted(join(child.path, " ")) << " ;;\n";
    });
    out << "        esac\n    done\n"
        << "    case \"$node:$prev\" in\n";
    // When the previous word is an option of the current node that takes a value, that value is
    // completed here and the function returns before the node's words are offered.
    forEachNode(root, [&](const Node& node) {
        for (const auto& option : node.options) {
            if (option.value == Value::None)
                continue;
            std::vector<std::string> patterns;
            for (const auto& name : dashed(option))
                patterns.push_back(singleQuoted(join(node.path, " ") + ":" + name));
            out << "    " << join(patterns, "|") << ")\n";
            if (option.value == Value::File)
                out << "        compopt -o filenames 2>/dev/null\n"
                    << "        mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n";
            else if (option.value == Value::Directory)
                out << "        compopt -o filenames 2>/dev/null\n"
                    << "        mapfile -t COMPREPLY < <(compgen -d -- \"$cur\")\n";
            else
                out << "        COMPREPLY=()\n";
            out << "        return\n        ;;\n";
        }
    });
    out << "    esac\n"
        << "    local words= files=0\n"
        << "    case \"$node\" in\n";
    // Each node's case sets the words to offer (its subcommands and every dashed option name) and
    // whether it takes files; the root's pattern '' matches an empty node.
    forEachNode(root, [&](const Node& node) {
        std::vector<std::string> words;
        for (const auto& child : node.children)
            words.push_back(child.name);
        for (const auto& option : node.options)
            for (const auto& name : dashed(option))
                words.push_back(name);
        out << "    " << singleQuoted(join(node.path, " ")) << ")\n"
            << "        words=" << singleQuoted(join(words, " ")) << " files=" << (node.files ? 1 : 0) << "\n"
            << "        ;;\n";
    });
    // Files are offered only where the node takes them and the current word does not begin with a
    // dash; otherwise the node's words are matched against it.
    out << "    esac\n"
        << "    if [[ $files == 1 && $cur != -* ]]; then\n"
        << "        compopt -o filenames 2>/dev/null\n"
        << "        mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
        << "    else\n"
        << "        mapfile -t COMPREPLY < <(compgen -W \"$words\" -- \"$cur\")\n"
        << "    fi\n"
        << "}\n"
        << "complete -F _quillmark_cli " << kProgram << "\n";
}

// zsh: one function per node, each an _arguments call; a node with subcommands hands the rest of the line to
// the chosen one's function.
std::string zshFunction(const Node& node)
{
    // The root gives "_quillmark-cli"; a child at path {"sort"} gives "_quillmark-cli_sort", so
    // every node has its own function name.
    std::vector<std::string> parts { "_quillmark-cli" };
    parts.insert(parts.end(), node.path.begin(), node.path.end());
    return join(parts, "_");
}

// Brackets and backslashes are escaped because the description sits inside the [...] of an
// _arguments spec.
std::string zshDescription(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        if (c == '[' || c == ']' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

void writeZsh(std::ostream& out, const Node& root)
{
    out << "#compdef " << kProgram << "\n"
        << "# zsh completion for " << kProgram << ", made from its command-line definition by make_completions.\n";
    forEachNode(root, [&](const Node& node) {
        out << "\n" << zshFunction(node) << "() {\n";
        if (!node.children.empty())
            out << "    local curcontext=$curcontext state line\n"
                << "    typeset -A opt_args\n";
        // -C is needed where the ->command and ->argument states are used, so that curcontext can
        // be changed; -s lets single-letter options be stacked and -S ends the options at --.
        out << (node.children.empty() ? "    _arguments -s -S" : "    _arguments -C -s -S");
        for (const auto& option : node.options) {
            const auto names = dashed(option);
            // --help and --version end the command line, so nothing else is offered beside them.
            const bool ending = option.value == Value::None
                && (option.longNames == std::vector<std::string> { "help" }
                    || option.longNames == std::vector<std::string> { "version" });
            // An option given once is not offered again under any of its names; "(- *)" instead
            // excludes every other option and argument.
            std::string exclusions = ending ? "(- *)" : "(" + join(names, " ") + ")";
            std::vector<std::string> specs;
            for (const auto& name : names) {
                std::string spec = name;
                if (option.value != Value::None)
                    spec += name.size() == 2 ? "+" : "=";
                specs.push_back(spec);
            }
            std::string action;
            if (option.value == Value::File)
                action = ":file:_files";
            else if (option.value == Value::Directory)
                action = ":folder:_files -/";
            else if (option.value == Value::Text)
                action = ":" + (option.longNames.empty() ? std::string("value") : option.longNames.front()) + ": ";
            for (const auto& spec : specs)
                out << " \\\n        "
                    << singleQuoted(exclusions + spec + "[" + zshDescription(option.description) + "]" + action);
        }
        if (!node.children.empty()) {
            // The first argument enters the command state, and the rest enter the argument state
            // with the words narrowed by "*::", so that $words[1] is the chosen subcommand whose
            // function handles the rest.
            out << " \\\n        " << singleQuoted("1: :->command") << " \\\n        "
                << singleQuoted("*:: :->argument") << "\n"
                << "    case $state in\n"
                << "    command)\n"
                << "        local -a commands\n"
                << "        commands=(";
            for (const auto& child : node.children) {
                std::string entry = child.name + ":" + child.description;
                out << "\n            " << singleQuoted(entry);
            }
            out << "\n        )\n"
                << "        _describe -t commands 'command' commands\n"
                << "        ;;\n"
                << "    argument)\n"
                << "        case $words[1] in\n";
            for (const auto& child : node.children)
                out << "        " << child.name << ") " << zshFunction(child) << " ;;\n";
            out << "        esac\n"
                << "        ;;\n"
                << "    esac\n";
        } else {
            if (node.files)
                out << " \\\n        " << singleQuoted("*:file:_files");
            out << "\n";
        }
        out << "}\n";
    });
    // Called once at the end so that loading the file as the #compdef function also completes the
    // current line.
    out << "\n" << zshFunction(root) << " \"$@\"\n";
}

// Text inside single quotes for fish, which takes \' and \\ as escapes there.
std::string fishQuoted(const std::string& text)
{
    // In fish, a'b becomes 'a\'b'.
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

// fish: one helper tells whether the words so far stand at a given subcommand; each completion is tied to one.
void writeFish(std::ostream& out, const Node& root)
{
    // The helper follows the same walk as the bash script over the tokens before the cursor,
    // skipping the program name, and then tests the node reached against its argument.
    out << "# fish completion for " << kProgram << ", made from its command-line definition by make_completions.\n"
        << "function __quillmark_cli_at --description 'Whether the command line so far stands at this subcommand'\n"
        << "    set -l node ''\n"
        << "    for word in (commandline -opc)[2..-1]\n"
        << "        switch \"$node:$word\"\n";
    forEachNode(root, [&](const Node& node) {
        for (const auto& child : node.children)
            out << "            case " << fishQuoted(join(node.path, " ") + ":" + child.name) << "\n"
                << "                set node " << fishQuoted(join(child.path, " ")) << "\n";
    });
    out << "        end\n"
        << "    end\n"
        << "    test \"$node\" = \"$argv[1]\"\n"
        << "end\n"
        << "complete -c " << kProgram << " -f\n";
    forEachNode(root, [&](const Node& node) {
        // The path is quoted twice, once for the helper's argument and once for -n: the root gives
        // -n '__quillmark_cli_at \'\''.
        const std::string at = " -n " + fishQuoted("__quillmark_cli_at " + fishQuoted(join(node.path, " ")));
        for (const auto& child : node.children)
            out << "complete -c " << kProgram << at << " -a " << child.name << " -d " << fishQuoted(child.description)
                << "\n";
        for (const auto& option : node.options) {
            out << "complete -c " << kProgram << at;
            for (const auto& name : option.shortNames)
                out << " -s " << name;
            for (const auto& name : option.longNames)
                out << " -l " << name;
            // -r requires a value and -F offers files; -x requires a value and offers no files, so
            // a Text option completes with nothing.
            if (option.value == Value::File)
                out << " -r -F";
            else if (option.value == Value::Directory)
                out << " -x -a '(__fish_complete_directories)'";
            else if (option.value == Value::Text)
                out << " -x";
            out << " -d " << fishQuoted(option.description) << "\n";
        }
        if (node.files)
            out << "complete -c " << kProgram << at << " -F\n";
    });
}

} // namespace

int main(int argc, char** argv)
{
    const std::map<std::string, void (*)(std::ostream&, const Node&)> writers {
        { "bash", writeBash },
        { "zsh", writeZsh },
        { "fish", writeFish },
    };
    // Anything but exactly a known shell name and an output path gets the usage text and status 2.
    const auto writer = argc == 3 ? writers.find(argv[1]) : writers.end();
    if (writer == writers.end()) {
        std::cerr << "usage: make_completions bash|zsh|fish OUTPUT\n";
        return 2;
    }
    // The tree is built as describe builds the whole command line, every command with its options,
    // and --version is added so that it appears among the completions.
    CLI::App app { "", kProgram };
    app.set_version_flag("--version", "");
    quillmark::cli::describe(app);

    // The whole script is made in memory before the output is opened and truncated.
    std::ostringstream text;
    writer->second(text, readNode(app, {}));
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << text.str();
    // Checking the stream after close catches a failure to open it as well as a failed write.
    out.close();
    if (!out) {
        std::cerr << "make_completions: " << argv[2] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
