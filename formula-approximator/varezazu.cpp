#include "varezazu.h"

#include "konzola.h"
#include "parse_slack.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fparser.hh>
#include <new>
#include <sanitizer/asan_interface.h>
#include <utility>

namespace {

// Start-up and input files.
constexpr int KapacitetKonstanti = 1000;
constexpr double MinAmplituda = 1e-6;
constexpr int StatusGreske = 1;
constexpr int StupacNaslova = 20;
// The inputs are read only as far as they go, and no further than these bounds, which keep the
// largest that is accepted well within the memory of a run; practical files are a few dozen bytes
// of operators and a few kilobytes of points.
constexpr std::size_t NajvecaDuljinaOperatora = std::size_t{1} << 20;
constexpr std::size_t NajvecaDuljinaUzorka = std::size_t{8} << 20;

// Node kinds and random draws.
constexpr int NajvecaVrijednostRand = 2147483647;
constexpr double VjerojatnostVarijable = 0.7;
// A draw r becomes r * 200 - 100, so 0.25 gives -50 and the upper end, 100, is not reached before
// rounding.
constexpr double NajmanjaKonstanta = -100.0;
constexpr double RasponKonstanti = 200.0;

// Trees.
constexpr double VjerojatnostOperatora = 0.7;
constexpr char Operand = 'O';

// Fitness.
constexpr double MaksVrijednost = 1e9;
// One point adds at most 10000 to the fitness, as much as an error of 100, so a single pole cannot
// drown the other points.
constexpr double MaksKvadratGreske = 1e4;

// Operators.
constexpr double VjerojatnostMutacije = 0.05;

// The search.
constexpr int VelicinaPopulacije = 70;
constexpr int VelicinaTurnira = 3;
// Counts steps in a row without an improvement; each improvement starts the count again.
constexpr int GranicaStagnacije = 5000;
constexpr double OmjerPoboljsanja = 0.99;
constexpr double SavrsenaDobrota = 1e-6;
constexpr int BrojPokretanja = 10;

// The progress lines: their numbers start in this column.
constexpr int StupacBrojeva = 32;

// Places a text on the screen and shows it at once.
void ispisiNa(int stupac, int red, const std::string& tekst) {
    gotoxy(stupac, red);
    std::fputs(tekst.c_str(), stdout);
    std::fflush(stdout);
}

// The format must hold exactly one conversion for a double. Even the largest double printed by %lf
// needs fewer than 320 characters, so the buffer does not cut it.
std::string formatiraj(const char* format, double vrijednost) {
    char tekst[512];
    std::snprintf(tekst, sizeof tekst, format, vrijednost);
    return tekst;
}

// Does not return, and callers rely on that: Ulaz uses the file right after its null check.
void zavrsiPorukom(const char* poruka) {
    std::fputs(poruka, stdout);
    std::fflush(stdout);
    std::exit(StatusGreske);
}

// Called by operator new when the memory runs out. The run cannot go on, and it ends here rather
// than through an exception, which might find no memory of its own.
void nemaMemorije() {
    zavrsiPorukom("Nema dovoljno memorije!\n");
}

// Opens an input file for reading; null when it cannot be opened or cannot be read at all. A
// directory opens like a file, but its first read fails.
std::FILE* otvoriUlaz(const char* ime) {
    std::FILE* datoteka = std::fopen(ime, "rt");
    if (datoteka != nullptr && !citljivPocetak(datoteka)) {
        std::fclose(datoteka);
        return nullptr;
    }
    return datoteka;
}

// An input file read one character at a time, only as far as its reader asks, from its first
// `granica` bytes: a device or a pipe without end cannot fill the memory. The reader may look at
// the few characters behind the bound, to see that the item before them has ended, but taking one
// ends the program with `prevelika`. A read error counts as the end of the file.
class UlazniTekst {
  public:
    UlazniTekst(std::FILE* izvor, std::size_t najvise, const char* poruka)
        : datoteka(izvor), granica(najvise), prevelika(poruka) {}

    // The character `pomak` places ahead (0 is the next one), or EOF when the file ends first.
    int vidi(std::size_t pomak = 0) {
        while (pred.size() <= pomak && !kraj) {
            const int znak = std::fgetc(datoteka);
            if (znak == EOF)
                kraj = true;
            else
                pred.push_back(static_cast<char>(znak));
        }
        return pomak < pred.size() ? static_cast<unsigned char>(pred[pomak]) : EOF;
    }

    // Takes the next character; EOF at the end of the file.
    int uzmi() {
        const int znak = vidi();
        if (znak == EOF)
            return EOF;
        if (uzeto == granica)
            zavrsiPorukom(prevelika);
        ++uzeto;
        pred.erase(0, 1);
        return znak;
    }

    void preskociRazmake() {
        while (std::isspace(vidi()))
            uzmi();
    }

    // Takes the digits in front; how many there were.
    std::size_t uzmiZnamenke(std::string& tekst) {
        std::size_t broj = 0;
        for (; std::isdigit(vidi()); ++broj)
            tekst += static_cast<char>(uzmi());
        return broj;
    }

  private:
    std::FILE* datoteka;
    std::size_t granica;
    const char* prevelika;
    std::string pred; // looked at, not yet taken: at most the few characters of a number's end
    std::size_t uzeto = 0;
    bool kraj = false;
};

// Reads one whitespace-delimited word of any length; false at the end of the file.
bool citajRijec(UlazniTekst& ulaz, std::string& rijec) {
    rijec.clear();
    ulaz.preskociRazmake();
    while (ulaz.vidi() != EOF && !std::isspace(ulaz.vidi()))
        rijec += static_cast<char>(ulaz.uzmi());
    return !rijec.empty();
}

// Reads the decimal number that follows after whitespace: a sign, digits with an optional point,
// an optional exponent; the longest prefix of that form. Words such as inf or nan and hexadecimal
// forms, which the C library would also take, are not numbers here.
bool citajBroj(UlazniTekst& ulaz, double& broj) {
    ulaz.preskociRazmake();
    std::string tekst;
    if (ulaz.vidi() == '+' || ulaz.vidi() == '-')
        tekst += static_cast<char>(ulaz.uzmi());
    std::size_t znamenaka = ulaz.uzmiZnamenke(tekst);
    if (ulaz.vidi() == '.') {
        tekst += static_cast<char>(ulaz.uzmi());
        znamenaka += ulaz.uzmiZnamenke(tekst);
    }
    if (znamenaka == 0)
        return false;
    if (ulaz.vidi() == 'e' || ulaz.vidi() == 'E') {
        const std::size_t predznak = ulaz.vidi(1) == '+' || ulaz.vidi(1) == '-' ? 1 : 0;
        if (std::isdigit(ulaz.vidi(1 + predznak))) {
            for (std::size_t i = 0; i <= predznak; ++i)
                tekst += static_cast<char>(ulaz.uzmi());
            ulaz.uzmiZnamenke(tekst);
        }
    }
    broj = std::strtod(tekst.c_str(), nullptr);
    return true;
}

// Whether "ZaGnuplot" was created and every byte of it reached the file.
bool zapisiZaGnuplot() {
    std::FILE* datoteka = std::fopen("ZaGnuplot", "wt");
    if (datoteka == nullptr)
        return false;
    bool zapisano = true;
    const std::size_t n = MeduRezultati.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Jedinka& rezultat = *MeduRezultati[i];
        // After the first failed write the && skips the remaining ones.
        zapisano =
            zapisano &&
            std::fprintf(datoteka, "plot \"uzorak\", %s\n", rezultat.ToGnu().c_str()) >= 0 &&
            std::fprintf(datoteka, "pause -1 \" medurezultat %d/%d dobrota = %lf \" \n\n",
                         static_cast<int>(i + 1), static_cast<int>(n), rezultat.dobrota) >= 0;
    }
    // fclose comes first so that the file is closed even after a failed write. It also flushes the
    // buffer, so an error that shows up only then counts as well.
    return std::fclose(datoteka) == 0 && zapisano;
}

// Node-sized blocks on a free list, carved from large chunks: making or releasing a node costs a
// few instructions instead of a trip through the general heap. A released block is poisoned for
// AddressSanitizer, so a node used after its release is still caught.
class SpremisteCvorova {
  public:
    void* uzmi() {
        if (slobodno == nullptr)
            dodajKomad();
        Mjesto* mjesto = slobodno;
        // The link lies inside the poisoned block, so the block must be made readable before the
        // link is followed.
        ASAN_UNPOISON_MEMORY_REGION(mjesto, sizeof(Mjesto));
        slobodno = mjesto->sljedece;
        return mjesto;
    }

    // Takes both blocks of a new chunk and blocks of destroyed nodes. The link is written before
    // the block is poisoned, since writing it afterwards would be reported.
    void vrati(void* blok) noexcept {
        auto* mjesto = static_cast<Mjesto*>(blok);
        mjesto->sljedece = slobodno;
        slobodno = mjesto;
        ASAN_POISON_MEMORY_REGION(mjesto, sizeof(Mjesto));
    }

  private:
    // A free block uses its own bytes for the link to the next one, so the list needs no extra
    // memory. The alignment lets the same bytes hold a Cvor.
    union Mjesto {
        Mjesto* sljedece;
        alignas(Cvor) unsigned char cvor[sizeof(Cvor)];
    };
    static constexpr std::size_t MjestaUKomadu = 4096;

    // Hands the blocks out in address order, which keeps the nodes of a new tree close together.
    void dodajKomad() {
        komadi.push_back(std::make_unique<Mjesto[]>(MjestaUKomadu));
        Mjesto* komad = komadi.back().get();
        // The list gives back the last block put in, so adding them from the highest index down
        // leaves the first block on top. The test before the decrement lets the unsigned index
        // reach 0 and stop.
        for (std::size_t i = MjestaUKomadu; i-- > 0;)
            vrati(&komad[i]);
    }

    // Chunks are kept until the store itself is destroyed; released nodes only go back to the
    // list.
    std::vector<std::unique_ptr<Mjesto[]>> komadi;
    Mjesto* slobodno = nullptr;
};

// Defined before the globals below, so it outlives every tree they hold.
SpremisteCvorova spremisteCvorova;

} // namespace

std::vector<VrstaCvora> sviOperatori;
// Holds the chosen operators in file order; a repeated name raises its share of the draws. Nodes
// point into this vector, so it must not grow once trees exist.
std::vector<VrstaCvora> operatori;
// The first entry is the variable x, and constants follow as they are drawn.
std::vector<VrstaCvora> konstante;
std::vector<Tocka> uzorak;
// Improvements in the order they were found, so the last one is the best so far.
std::vector<std::unique_ptr<Jedinka>> MeduRezultati;
double Amplituda = 0.0;
// Written by the signal handler and read by the search, hence the type that a handler may set and
// volatile, which makes each check read it again.
volatile std::sig_atomic_t zahtjevPrekida = 0;

// ---- Start-up and input files ----

void Init() {
    std::set_new_handler(nemaMemorije);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    std::signal(SIGINT, prekid);
    napuniTablice();
    clrscr();
    ispisiNa(StupacNaslova, 1, "Program za aproksimaciju funkcija");
    ispisiNa(StupacNaslova, 3, "Autor: Tamrel");
    ispisiNa(StupacNaslova, 4, "Mentor: Osveno, dr. sc.");
}

// Appends to the tables, so it is meant to run once on empty ones. The room for constants is
// reserved before any pointer to an entry is handed out, so later additions do not move them.
void napuniTablice() {
    sviOperatori.emplace_back("+", "(O)+(O)", "(O)+(O)", 2);
    sviOperatori.emplace_back("-", "(O)-(O)", "(O)-(O)", 2);
    sviOperatori.emplace_back("*", "(O)*(O)", "(O)*(O)", 2);
    sviOperatori.emplace_back("/", "(O)/(O)", "(O)/(O)", 2);
    sviOperatori.emplace_back("^", "(O)^(O)", "(O)**(O)", 2);
    sviOperatori.emplace_back("sin", "sin(O)", "sin(O)", 1);
    sviOperatori.emplace_back("cos", "cos(O)", "cos(O)", 1);
    sviOperatori.emplace_back("ln", "log(O)", "log(O)", 1);
    sviOperatori.emplace_back("exp", "exp(O)", "exp(O)", 1);
    konstante.reserve(KapacitetKonstanti);
    konstante.emplace_back("x", "x", "x", 0);
}

void Ulaz() {
    std::FILE* datoteka = otvoriUlaz("operatori");
    if (datoteka == nullptr)
        zavrsiPorukom("Ne postoji datoteka operatori!\n");
    citajOperatore(datoteka);
    std::fclose(datoteka);
    // Every tree needs an operator at its root, so a run without one cannot start.
    if (operatori.empty())
        zavrsiPorukom("Datoteka operatori ne navodi nijedan operator!\n");

    datoteka = otvoriUlaz("uzorak");
    if (datoteka == nullptr)
        zavrsiPorukom("Ne postoji datoteka uzorak!\n");
    citajUzorak(datoteka);
    std::fclose(datoteka);
}

bool citljivPocetak(std::FILE* datoteka) {
    const int prvi = std::fgetc(datoteka);
    if (prvi == EOF)
        return std::ferror(datoteka) == 0;
    std::ungetc(prvi, datoteka);
    return true;
}

void citajOperatore(std::FILE* datoteka) {
    UlazniTekst ulaz(datoteka, NajvecaDuljinaOperatora, "Datoteka operatori je prevelika!\n");
    std::string rijec;
    while (citajRijec(ulaz, rijec))
        for (const VrstaCvora& vrsta : sviOperatori)
            if (rijec == vrsta.naziv)
                operatori.push_back(vrsta);
}

void citajUzorak(std::FILE* datoteka) {
    UlazniTekst ulaz(datoteka, NajvecaDuljinaUzorka, "Datoteka uzorak je prevelika!\n");
    double x;
    double y;
    double najveci = 0.0;
    double najmanji = 0.0;
    while (citajBroj(ulaz, x) && citajBroj(ulaz, y)) {
        if (uzorak.empty()) {
            najveci = y;
            najmanji = y;
        } else {
            if (y > najveci)
                najveci = y;
            if (najmanji > y)
                najmanji = y;
        }
        uzorak.emplace_back(x, y, 0);
    }
    Amplituda = najveci - najmanji;
    if (MinAmplituda > Amplituda)
        Amplituda = MinAmplituda;
}

// ---- Node kinds and random draws ----

VrstaCvora::VrstaCvora(std::string naziv_, std::string predlozak_, std::string predlozakGnu_,
                       int brojOperanada_)
    : naziv(std::move(naziv_)), predlozak(std::move(predlozak_)),
      predlozakGnu(std::move(predlozakGnu_)), brojOperanada(brojOperanada_) {}

// Gives a value from 0 up to but not including 1: the remainder is at most 2147483646, and a draw
// of 2147483647 wraps to 0 instead of giving 1.
double rnd01() {
    return (std::rand() % NajvecaVrijednostRand) / static_cast<double>(NajvecaVrijednostRand);
}

// Needs at least one operator, since the remainder by 0 is undefined; Ulaz ends the program when
// the file names none.
const VrstaCvora* rndOp() {
    return &operatori[static_cast<std::size_t>(std::rand()) % operatori.size()];
}

// Draws the variable in 70 % of the calls. Otherwise it makes a new constant while there is room,
// and picks evenly from the full pool afterwards, where index 0 is the variable again.
const VrstaCvora* rndKonst() {
    if (rnd01() < VjerojatnostVarijable)
        return &konstante.front();
    if (konstante.size() < static_cast<std::size_t>(KapacitetKonstanti))
        return dodajKonstantu(rnd01() * RasponKonstanti + NajmanjaKonstanta);
    return &konstante[static_cast<std::size_t>(std::rand()) % konstante.size()];
}

// The constant exists only as text, so evaluation uses the value rounded to six decimals. The
// caller must check the capacity first, as rndKonst does, because growth would move entries that
// nodes point to.
const VrstaCvora* dodajKonstantu(double vrijednost) {
    const std::string tekst = formatiraj("%lf", vrijednost);
    konstante.emplace_back("K", tekst, tekst, 0);
    return &konstante.back();
}

// ---- Trees ----

PopisDjece::~PopisDjece() {
    clear();
}

// at throws when no place is left, and the count rises only after the child is stored.
void PopisDjece::push_back(std::unique_ptr<Cvor> dijete) {
    mjesta.at(broj) = std::move(dijete);
    ++broj;
}

void PopisDjece::clear() {
    for (std::size_t i = 0; i < broj; ++i)
        mjesta[i].reset();
    broj = 0;
}

// Calls itself through make_unique for each child, so the copy owns all its nodes, while the kinds
// stay shared through the pointer.
Cvor::Cvor(const Cvor* izvor) : vrsta(izvor->vrsta) {
    for (const auto& dijete : izvor->djeca)
        djeca.push_back(std::make_unique<Cvor>(dijete.get()));
}

// The requested size is ignored because each block has exactly the size of a Cvor; a larger
// derived type would not fit.
void* Cvor::operator new(std::size_t) {
    return spremisteCvorova.uzmi();
}

void Cvor::operator delete(void* blok) noexcept {
    spremisteCvorova.vrati(blok);
}

std::string Cvor::ToStr() const {
    return tekst(&VrstaCvora::predlozak);
}

std::string Cvor::ToGnu() const {
    return tekst(&VrstaCvora::predlozakGnu);
}

// Measures the text first and then writes it into place, which is far cheaper than growing a
// string one character at a time; a search renders every formula it evaluates.
std::string Cvor::tekst(std::string VrstaCvora::*predlozak) const {
    std::string rezultat(duljinaTeksta(predlozak), '\0');
    // upisiTekst must write exactly the number of characters that duljinaTeksta counted, so a
    // change to one needs the same change in the other.
    upisiTekst(rezultat.data(), predlozak);
    return rezultat;
}

// Every capital O of a template stands for one child, whose text takes its place. A leaf's text is
// its template; leaves, most of the nodes, are handled in their parent's loop, without a call.
std::size_t Cvor::duljinaTeksta(std::string VrstaCvora::*predlozak) const {
    // The template loses one O for each child. For (x)+(sin(x)) that is 7 - 2 = 5, plus 1 for x
    // and 6 for sin(x), 12 in all. The sum holds only while the number of O marks equals the
    // number of children.
    std::size_t duljina = (vrsta->*predlozak).size() - djeca.size();
    for (const auto& dijete : djeca)
        duljina += dijete->djeca.empty() ? (dijete->vrsta->*predlozak).size()
                                         : dijete->duljinaTeksta(predlozak);
    return duljina;
}

// Returns the position after the last character written, from which the parent goes on. Children
// are taken in the order of the O marks.
char* Cvor::upisiTekst(char* kraj, std::string VrstaCvora::*predlozak) const {
    std::size_t dijete = 0;
    for (const char znak : vrsta->*predlozak) {
        if (znak != Operand) {
            *kraj++ = znak;
            continue;
        }
        const Cvor& operand = *djeca[dijete++];
        if (operand.djeca.empty()) {
            for (const char znakLista : operand.vrsta->*predlozak)
                *kraj++ = znakLista;
        } else {
            kraj = operand.upisiTekst(kraj, predlozak);
        }
    }
    return kraj;
}

// Below the top an operator is drawn with chance 0.7 while depth remains; at 0 only a terminal can
// follow, which ends the recursion. A call with MaksDubina itself always gets an operator, so a
// whole new tree is never a lone terminal, whereas a shorter regrown subtree can be one.
std::unique_ptr<Cvor> grow(int preostalaDubina) {
    auto cvor = std::make_unique<Cvor>();
    const double r = rnd01();
    if ((r < VjerojatnostOperatora && preostalaDubina > 0) || preostalaDubina == MaksDubina)
        cvor->vrsta = rndOp();
    else
        cvor->vrsta = rndKonst();
    for (int i = 0; i < cvor->vrsta->brojOperanada; ++i)
        cvor->djeca.push_back(grow(preostalaDubina - 1));
    return cvor;
}

// Takes operators until the remaining depth is 0, so each branch ends at the same depth. With
// two-operand operators the node count roughly doubles per level.
std::unique_ptr<Cvor> full(int preostalaDubina) {
    auto cvor = std::make_unique<Cvor>();
    cvor->vrsta = preostalaDubina > 0 ? rndOp() : rndKonst();
    for (int i = 0; i < cvor->vrsta->brojOperanada; ++i)
        cvor->djeca.push_back(full(preostalaDubina - 1));
    return cvor;
}

std::unique_ptr<Cvor> rndStablo(int preostalaDubina) {
    if (std::rand() % 2 != 0)
        return full(preostalaDubina);
    return grow(preostalaDubina);
}

// ---- Individuals and fitness ----

Tocka::Tocka(double x, double y, int greskaIzracuna)
    : apscisa(x), ordinata(y), greska(greskaIzracuna) {}

// Evaluates at once, so the operators and the sample must already be loaded.
Jedinka::Jedinka() : stablo(rndStablo(MaksDubina)) {
    nadiDobrotu();
}

// Takes over the fitness instead of computing it, which is correct because the copied tree renders
// to the same formula.
Jedinka::Jedinka(const Jedinka* izvor)
    : stablo(std::make_unique<Cvor>(izvor->stablo.get())), dobrota(izvor->dobrota) {}

std::string Jedinka::ToStr() const {
    return stablo->ToStr();
}

std::string Jedinka::ToGnu() const {
    return stablo->ToGnu();
}

// Renders the tree, parses it once and evaluates it at each sample point. It has to run after each
// change to the tree, because dobrota is a stored value. With an empty sample the result is 0.
void Jedinka::nadiDobrotu() {
    FunctionParser parser;
    const std::string tekst = ToStr();
    {
        // The inner block ends the guard right after Parse, so the evaluations and the vector
        // below allocate without it.
        const ParseSlack slack;
        parser.Parse(tekst, "x", false);
    }
    std::vector<Tocka> izracunateTocke;
    izracunateTocke.reserve(uzorak.size());
    for (const Tocka& tocka : uzorak) {
        double v = parser.Eval(&tocka.apscisa);
        // NaN compares false with both limits and would slip through them, so it is replaced
        // first.
        if (std::isnan(v))
            v = MaksVrijednost;
        if (v < -MaksVrijednost)
            v = -MaksVrijednost;
        if (v > MaksVrijednost)
            v = MaksVrijednost;
        // EvalError reports on the latest Eval, so it must be read before the next point is
        // evaluated.
        izracunateTocke.emplace_back(tocka.apscisa, v, parser.EvalError());
    }
    double suma = 0.0;
    for (std::size_t i = 0; i < uzorak.size(); ++i) {
        if (izracunateTocke[i].greska != 0) {
            // A failed evaluation costs as much as the worst possible error. An error of 120 would
            // give 14400 and is cut to the same 10000.
            suma += MaksKvadratGreske;
        } else {
            const double razlika = uzorak[i].ordinata - izracunateTocke[i].ordinata;
            suma += std::min(razlika * razlika, MaksKvadratGreske);
        }
    }
    dobrota = suma;
}

bool cmpJedPtr::operator()(const std::unique_ptr<Jedinka>& a,
                           const std::unique_ptr<Jedinka>& b) const {
    return a->dobrota < b->dobrota;
}

// Orders pointers to slots, so sorting the three drawn ones leaves the individuals where they are
// in the population.
bool cmpJedPtrPtr::operator()(const std::unique_ptr<Jedinka>* a,
                              const std::unique_ptr<Jedinka>* b) const {
    return (*a)->dobrota < (*b)->dobrota;
}

// ---- Subtree choice, crossover and mutation ----

namespace {

// What IzbrojiCvorove and NadiNtog do at a node once its children are walked, given `dosegnuto`,
// the greatest depth in its subtree. Most nodes are leaves (`dosegnuto` is their own depth); the
// walks settle them in their parent's loop, without the cost of a call.
int izbrojiCvor(int granica, int dubina, int dosegnuto, int& najvecaDubina) {
    if (dosegnuto > najvecaDubina)
        najvecaDubina = dosegnuto;
    // The difference is the height of the node's subtree: 0 for a leaf, and for the top of a chain
    // of three nodes 2.
    return dosegnuto - dubina <= granica ? 1 : 0;
}

Cvor* nadiCvor(Cvor* cvor, int granica, int& redniBroj, int dubina, int dosegnuto,
               int& najvecaDubina, int& dubinaNadenog) {
    if (dosegnuto > najvecaDubina)
        najvecaDubina = dosegnuto;
    // The height is tested first, so a node that is too high uses up no number. Number 0 goes to
    // -1 at the first eligible node, which is then the one returned.
    if (dosegnuto - dubina > granica || --redniBroj >= 0)
        return nullptr;
    dubinaNadenog = dubina;
    return cvor;
}

} // namespace

// Walks the children first, because a node's height is known only when m holds the greatest depth
// reached below it. That depth is then passed up through najvecaDubina.
int IzbrojiCvorove(const Cvor* cvor, int granica, int dubina, int& najvecaDubina) {
    int m = dubina;
    int broj = 0;
    for (const auto& dijete : cvor->djeca)
        broj += dijete->djeca.empty() ? izbrojiCvor(granica, dubina + 1, dubina + 1, m)
                                      : IzbrojiCvorove(dijete.get(), granica, dubina + 1, m);
    return broj + izbrojiCvor(granica, dubina, m, najvecaDubina);
}

// Must visit nodes in the same order and by the same test as IzbrojiCvorove, or a number below the
// count could find nothing. Once a node is found the walk stops, so najvecaDubina is complete only
// when the result is null.
Cvor* NadiNtog(Cvor* cvor, int granica, int& redniBroj, int dubina, int& najvecaDubina,
               int& dubinaNadenog) {
    int m = dubina;
    for (const auto& dijete : cvor->djeca) {
        Cvor* naden = dijete->djeca.empty() ? nadiCvor(dijete.get(), granica, redniBroj, dubina + 1,
                                                       dubina + 1, m, dubinaNadenog)
                                            : NadiNtog(dijete.get(), granica, redniBroj, dubina + 1,
                                                       m, dubinaNadenog);
        if (naden != nullptr)
            return naden;
    }
    return nadiCvor(cvor, granica, redniBroj, dubina, m, najvecaDubina, dubinaNadenog);
}

// Each eligible node is equally likely. For a bound of 0 or more the leaves always qualify, so the
// count is at least 1 and the remainder is defined.
Cvor* SlucajniCvor(Cvor* korijen, int granica, int& dubina) {
    int m = 0;
    const int broj = IzbrojiCvorove(korijen, granica, 0, m);
    int n = std::rand() % broj;
    m = 0;
    return NadiNtog(korijen, granica, n, 0, m, dubina);
}

std::unique_ptr<Jedinka> Krizaj(const Jedinka* primatelj, Jedinka* davatelj) {
    auto dijete = std::make_unique<Jedinka>(primatelj);
    int d = 0;
    Cvor* primajuci = SlucajniCvor(dijete->stablo.get(), MaksDubina, d);
    int dubinaDavajuceg = 0;
    // The donor's subtree may be only as high as the room below the receiving node: at depth 9 it
    // is limited to height 3, so the child stays within 12.
    const Cvor* davajuci = SlucajniCvor(davatelj->stablo.get(), MaksDubina - d, dubinaDavajuceg);
    // The receiving node belongs to the child's own copy, so clearing its children cannot touch
    // the donor, even when both parents are the same individual.
    primajuci->vrsta = davajuci->vrsta;
    primajuci->djeca.clear();
    for (const auto& podstablo : davajuci->djeca)
        primajuci->djeca.push_back(std::make_unique<Cvor>(podstablo.get()));
    // The child still carries the receiver's fitness from the copy.
    dijete->nadiDobrotu();
    return dijete;
}

void Jedinka::Mutiraj() {
    if (rnd01() > VjerojatnostMutacije)
        return;
    int d = 0;
    // The bound admits every node of a tree that keeps to the height limit.
    Cvor* cvor = SlucajniCvor(stablo.get(), MaksDubina, d);
    // The new subtrees hang one level below the chosen node.
    for (auto& dijete : cvor->djeca) {
        // Releasing the old subtree before growing the new one lets its blocks be used again at
        // once.
        dijete.reset();
        // A node at depth 11 gets single terminals, since 12 - 1 - 11 = 0. At depth 12 there can
        // only be leaves, so the loop does not run with a negative depth.
        dijete = rndStablo(MaksDubina - 1 - d);
    }
    nadiDobrotu();
}

// ---- Progress screen, final output and interrupt ----

void Ispisi(const Jedinka* jedinka) {
    ispisiNa(1, 10, "Trazim... (za prijevremeni prekid pritisnite Ctrl+Break)");
    // The root of the mean squared error: a fitness of 8 over two points gives 2, which is 50 % of
    // an amplitude of 4. An empty sample does not get here, because Evolucija returns before its
    // first report.
    const double odstupanje = std::sqrt(jedinka->dobrota / static_cast<double>(uzorak.size()));
    const double relativno = odstupanje / Amplituda * 100.0;
    ispisiNa(1, 11, "Dobrota:");
    ispisiNa(StupacBrojeva, 11, formatiraj("%15.5lf", jedinka->dobrota));
    ispisiNa(1, 12, "Prosjecno odstupanje:");
    ispisiNa(StupacBrojeva, 12, formatiraj("%15.5lf", odstupanje));
    ispisiNa(1, 13, "Prosjecno relativno odstupanje:");
    ispisiNa(StupacBrojeva, 13, formatiraj("%15.5lf%%", relativno));
}

void Izlaz(const Jedinka* jedinka) {
    ispisiNa(1, 15, "Gotovo! Najbolja nadena funkcija:");
    ispisiNa(1, 16, jedinka->ToStr() + "\n");
    // The formula is on the screen already; a missing script must not pass for success.
    if (!zapisiZaGnuplot())
        zavrsiPorukom("Ne mogu zapisati datoteku ZaGnuplot!\n");
}

// Only sets a flag, as little else is allowed in a signal handler; printing and writing files wait
// for ProvjeriPrekid.
void prekid(int) {
    zahtjevPrekida = 1;
}

void ProvjeriPrekid() {
    if (zahtjevPrekida == 0)
        return;
    // An interrupt before the first improvement leaves nothing recorded, so a new random
    // individual supplies the formula to print.
    if (MeduRezultati.empty()) {
        const auto nova = std::make_unique<Jedinka>();
        Izlaz(nova.get());
    } else {
        Izlaz(MeduRezultati.back().get());
    }
    std::exit(StatusGreske);
}

// ---- Population and the steady-state search ----

Populacija::Populacija() {
    jedinke.reserve(VelicinaPopulacije);
    for (int i = 0; i < VelicinaPopulacije; ++i) {
        // Checked for each individual, so an interrupt need not wait for the whole population to
        // be evaluated.
        ProvjeriPrekid();
        jedinke.push_back(std::make_unique<Jedinka>());
    }
}

// The sort moves individuals between slots, so slot addresses drawn earlier then lead to others;
// Evolucija draws new ones each step.
Jedinka* Populacija::best() {
    std::sort(jedinke.begin(), jedinke.end(), cmpJedPtr());
    return jedinke.front().get();
}

// Returns the addresses of three different slots, which stay valid as long as jedinke is not
// resized. A slot already drawn is drawn again, so fewer than three individuals would make the
// loop endless.
std::vector<std::unique_ptr<Jedinka>*> Populacija::Odaberi3() {
    std::vector<std::unique_ptr<Jedinka>*> odabrane;
    odabrane.reserve(VelicinaTurnira);
    const auto broj = static_cast<unsigned>(jedinke.size());
    for (int i = 0; i < VelicinaTurnira; ++i) {
        std::unique_ptr<Jedinka>* slot;
        do {
            slot = &jedinke[static_cast<unsigned>(std::rand()) % broj];
        } while (std::find(odabrane.begin(), odabrane.end(), slot) != odabrane.end());
        odabrane.push_back(slot);
    }
    return odabrane;
}

void Evolucija(std::unique_ptr<Jedinka>& najboljaJedinka) {
    Populacija populacija;
    // Past this check the best fitness is at least 1e-6, so the division further down cannot have
    // a zero divisor.
    if (najboljaJedinka->dobrota < SavrsenaDobrota)
        return;
    int koraciBezPoboljsanja = 0;
    while (koraciBezPoboljsanja < GranicaStagnacije) {
        ProvjeriPrekid();
        std::vector<std::unique_ptr<Jedinka>*> odabrane = populacija.Odaberi3();
        std::sort(odabrane.begin(), odabrane.end(), cmpJedPtrPtr());
        // After the sort the last of the three has the highest error. The slots differ, so
        // emptying this one leaves both parents alive, and its nodes can be reused for the child.
        std::unique_ptr<Jedinka>& najgore = *odabrane[2];
        najgore.reset();
        // Chance decides which parent supplies the body and which the inserted subtree, since
        // Krizaj treats them differently.
        if (std::rand() % 2 != 0)
            najgore = Krizaj(odabrane[0]->get(), odabrane[1]->get());
        else
            najgore = Krizaj(odabrane[1]->get(), odabrane[0]->get());
        najgore->Mutiraj();
        const Jedinka* b = populacija.best();
        // Only a gain of more than 1 % counts: from 100, a fitness of 99.5 is one more step
        // without improvement, while 98.9 is recorded.
        if (b->dobrota / najboljaJedinka->dobrota < OmjerPoboljsanja) {
            koraciBezPoboljsanja = 0;
            // Copies are needed because b belongs to the population, where it can be replaced in a
            // later step and is destroyed when the run ends.
            najboljaJedinka = std::make_unique<Jedinka>(b);
            MeduRezultati.push_back(std::make_unique<Jedinka>(b));
            Ispisi(najboljaJedinka.get());
            if (najboljaJedinka->dobrota < SavrsenaDobrota)
                return;
        } else {
            ++koraciBezPoboljsanja;
        }
    }
}

#ifndef VAREZAZU_NO_MAIN
int main() {
    Init();
    Ulaz();
    // The best individual is carried through all runs, so each new population has to beat the
    // earlier ones. Once it is a perfect fit, the remaining runs only build their population and
    // return.
    auto najboljaJedinka = std::make_unique<Jedinka>();
    for (int i = 0; i < BrojPokretanja; ++i)
        Evolucija(najboljaJedinka);
    Izlaz(najboljaJedinka.get());
    return 0;
}
#endif
