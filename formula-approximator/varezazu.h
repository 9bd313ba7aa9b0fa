// varezazu: approximates a function of one variable from sample points by steady-state genetic
// programming; formulas are rendered as text and evaluated by fparser.
#pragma once

#include <array>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// A node kind: an operator or a terminal, with its formula templates (one O per operand).
class VrstaCvora {
  public:
    VrstaCvora(std::string naziv, std::string predlozak, std::string predlozakGnu,
               int brojOperanada);

    std::string naziv;
    std::string predlozak;
    std::string predlozakGnu;
    int brojOperanada;
};

class Cvor;

// The children of a node, in order. No kind has more than two operands, so they live inside the
// node: adding one allocates nothing.
class PopisDjece {
  public:
    static constexpr std::size_t Kapacitet = 2;

    PopisDjece() = default;
    PopisDjece(const PopisDjece&) = delete;
    PopisDjece& operator=(const PopisDjece&) = delete;
    ~PopisDjece(); // releases the children in order

    void push_back(std::unique_ptr<Cvor> dijete);
    void clear();
    std::size_t size() const { return broj; }
    bool empty() const { return broj == 0; }
    std::unique_ptr<Cvor>& operator[](std::size_t i) { return mjesta[i]; }
    const std::unique_ptr<Cvor>& operator[](std::size_t i) const { return mjesta[i]; }
    std::unique_ptr<Cvor>* begin() { return mjesta.data(); }
    std::unique_ptr<Cvor>* end() { return mjesta.data() + broj; }
    const std::unique_ptr<Cvor>* begin() const { return mjesta.data(); }
    const std::unique_ptr<Cvor>* end() const { return mjesta.data() + broj; }

  private:
    std::array<std::unique_ptr<Cvor>, Kapacitet> mjesta;
    std::size_t broj = 0;
};

// A tree node: its kind (not owned) and its children (owned). Nodes come from a pool of
// node-sized blocks, since a search makes and releases them by the million.
class Cvor final {
  public:
    Cvor() = default;
    explicit Cvor(const Cvor* izvor); // deep copy

    static void* operator new(std::size_t velicina);
    static void operator delete(void* blok) noexcept;

    std::string ToStr() const;
    std::string ToGnu() const;

    const VrstaCvora* vrsta = nullptr;
    PopisDjece djeca;

  private:
    std::string tekst(std::string VrstaCvora::*predlozak) const;
    std::size_t duljinaTeksta(std::string VrstaCvora::*predlozak) const;
    char* upisiTekst(char* kraj, std::string VrstaCvora::*predlozak) const;
};

// A point: a sample point, or a formula's value at x with the parser's error code.
class Tocka {
  public:
    Tocka() = default;
    Tocka(double x, double y, int greskaIzracuna);

    double apscisa;
    double ordinata;
    int greska;
};

// An individual: a tree and its fitness against the sample (lower is better).
class Jedinka {
  public:
    Jedinka();                              // a random tree, evaluated
    explicit Jedinka(const Jedinka* izvor); // deep copy, fitness taken over

    std::string ToStr() const;
    std::string ToGnu() const;
    void nadiDobrotu();
    void Mutiraj();

    std::unique_ptr<Cvor> stablo;
    double dobrota = 0.0;
};

// Orders individuals by ascending fitness.
struct cmpJedPtr {
    bool operator()(const std::unique_ptr<Jedinka>& a, const std::unique_ptr<Jedinka>& b) const;
};

// Orders population slots by ascending fitness of the individuals they hold.
struct cmpJedPtrPtr {
    bool operator()(const std::unique_ptr<Jedinka>* a, const std::unique_ptr<Jedinka>* b) const;
};

// The population of one search.
class Populacija {
  public:
    Populacija();

    Jedinka* best();
    std::vector<std::unique_ptr<Jedinka>*> Odaberi3();

    std::vector<std::unique_ptr<Jedinka>> jedinke;
};

constexpr int MaksDubina = 12;

extern std::vector<VrstaCvora> sviOperatori;
extern std::vector<VrstaCvora> operatori;
extern std::vector<VrstaCvora> konstante;
extern std::vector<Tocka> uzorak;
extern std::vector<std::unique_ptr<Jedinka>> MeduRezultati;
extern double Amplituda;
extern volatile std::sig_atomic_t zahtjevPrekida;

// Start-up and input files.
void Init();
void napuniTablice();
void Ulaz();
// Whether the file is empty or its first byte can be read; that byte is left to be read. A read
// error further on counts as the end of the file.
bool citljivPocetak(std::FILE* datoteka);
// Each reads only as far as its items go and ends the program with its message when they run past
// the file's bound.
void citajOperatore(std::FILE* datoteka);
void citajUzorak(std::FILE* datoteka);

// Random draws.
double rnd01();
const VrstaCvora* rndOp();
const VrstaCvora* rndKonst();
const VrstaCvora* dodajKonstantu(double vrijednost);

// Tree growth.
std::unique_ptr<Cvor> grow(int preostalaDubina);
std::unique_ptr<Cvor> full(int preostalaDubina);
std::unique_ptr<Cvor> rndStablo(int preostalaDubina);

// Subtree choice and crossover.
int IzbrojiCvorove(const Cvor* cvor, int granica, int dubina, int& najvecaDubina);
Cvor* NadiNtog(Cvor* cvor, int granica, int& redniBroj, int dubina, int& najvecaDubina,
               int& dubinaNadenog);
Cvor* SlucajniCvor(Cvor* korijen, int granica, int& dubina);
std::unique_ptr<Jedinka> Krizaj(const Jedinka* primatelj, Jedinka* davatelj);

// Screen, final output and interrupt.
void Ispisi(const Jedinka* jedinka);
void Izlaz(const Jedinka* jedinka);
void prekid(int signal);
void ProvjeriPrekid();

// The search.
void Evolucija(std::unique_ptr<Jedinka>& najboljaJedinka);
