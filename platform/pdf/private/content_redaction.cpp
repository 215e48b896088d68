// The content is replayed through MuPDF's filter processor, which rewrites a content stream
// operator by operator and asks a callback about every glyph. We hook a few of its operators to
// follow what the callbacks cannot see: the graphics state (the transform, the font, the line
// width), the paths being built, and the forms and pictures drawn, so that each can be kept, cut
// or dropped by where it lands on the page.
//
// MuPDF swallows most errors raised while an operator runs (it warns and goes on with the next),
// so the hooks never throw: they note the first problem in the job, and the job fails after the
// stream is done.
#include "platform/pdf/private/content_redaction.h"

#include <cstring>

namespace quarrix::pdf::detail {

namespace {

constexpr int maximumFormDepth = 16;

struct GraphicsState {
    fz_matrix ctm;           // this stream's user space to the stream's own space
    pdf_font_desc* font;     // not kept: the filter's own graphics state holds it
    float lineWidth;
};

struct PathStep {
    char op;  // m l c v y h r(e)
    float values[6];
};

// One content stream being rewritten: the page's, or a form's.
struct Level {
    pdf_processor* filter;
    pdf_processor original;   // the filter's own operators, called after ours
    pdf_obj* newResources;
    fz_matrix toPage;          // the stream's own space to page space
    pdf_font_desc* inheritedFont;  // a form draws with its caller's font until it sets one
    GraphicsState* states;
    int depth;
    int capacity;
    PathStep* path;
    int pathLength;
    int pathCapacity;
    int pathSent;  // the path went out already (it is a clip)
};

struct Job {
    pdf_document* document;
    const fz_rect* covers;
    int coverCount;
    Level* levels[maximumFormDepth + 1];
    int depth;
    int nameCounter;
    pdf_filter_options options;
    char failure[160];
};

thread_local Job* activeJob = nullptr;

void fail(Job* job, const char* reason) {
    if (job->failure[0]) return;
    fz_strlcpy(job->failure, redactionFailurePrefix, sizeof job->failure);
    fz_strlcat(job->failure, reason, sizeof job->failure);
}

Level* levelOf(pdf_processor* processor) {
    Job* job = activeJob;
    for (int i = job->depth - 1; i >= 0; --i)
        if (job->levels[i]->filter == processor) return job->levels[i];
    return job->levels[job->depth - 1];
}

GraphicsState& stateOf(Level* level) { return level->states[level->depth - 1]; }

fz_matrix pageMatrix(Level* level) { return fz_concat(stateOf(level).ctm, level->toPage); }

bool inside(const fz_rect& outer, float x, float y) {
    return x >= outer.x0 && x <= outer.x1 && y >= outer.y0 && y <= outer.y1;
}

bool underACover(const Job* job, fz_point point) {
    for (int i = 0; i < job->coverCount; ++i)
        if (inside(job->covers[i], point.x, point.y)) return true;
    return false;
}

bool touchesACover(const Job* job, const fz_rect& area) {
    for (int i = 0; i < job->coverCount; ++i)
        if (!fz_is_empty_rect(fz_intersect_rect(area, job->covers[i]))) return true;
    return false;
}

bool withinOneCover(const Job* job, const fz_rect& area) {
    if (fz_is_empty_rect(area)) return false;
    for (int i = 0; i < job->coverCount; ++i) {
        const fz_rect& cover = job->covers[i];
        if (area.x0 >= cover.x0 && area.x1 <= cover.x1 && area.y0 >= cover.y0 && area.y1 <= cover.y1) return true;
    }
    return false;
}

// ---- Glyphs

// The ascent and descent (in ems) of the font a reader draws: for the standard fonts a reader
// supplies itself, their published metrics, not those of the stand-in MuPDF loaded; otherwise
// the font descriptor's; failing that, the font program's.
bool standardMetrics(const char* name, float* ascent, float* descent) {
    struct Entry {
        const char* prefix;
        float ascent;
        float descent;
    };
    static const Entry entries[] = {
        {"Helvetica", 0.718f, -0.207f}, {"Arial", 0.718f, -0.207f}, {"Times", 0.683f, -0.217f},
        {"Courier", 0.629f, -0.157f},   {"Symbol", 1.010f, -0.293f}, {"ZapfDingbats", 0.820f, -0.143f},
    };
    for (const Entry& entry : entries) {
        if (std::strncmp(name, entry.prefix, std::strlen(entry.prefix)) == 0) {
            *ascent = entry.ascent;
            *descent = entry.descent;
            return true;
        }
    }
    return false;
}

void verticalMetrics(fz_context* context, pdf_font_desc* font, float* ascent, float* descent) {
    if (!font || font->wmode != 0 || fz_font_t3_procs(context, font->font)) return;  // keep MuPDF's
    if (!font->is_embedded && standardMetrics(fz_font_name(context, font->font), ascent, descent)) return;
    if (font->ascent > 0 && font->descent <= 0 && font->ascent - font->descent < 3000) {
        *ascent = font->ascent / 1000;
        *descent = font->descent / 1000;
    }
}

// A glyph goes when the centre of its box lies under a cover.
int glyphFilter(fz_context* context, void* opaque, int*, int, fz_matrix textMatrix, fz_matrix ctm, fz_rect box) {
    Job* job = static_cast<Job*>(opaque);
    Level* level = job->levels[job->depth - 1];
    float ascent = box.y1;
    float descent = box.y0;
    verticalMetrics(context, stateOf(level).font, &ascent, &descent);
    if (stateOf(level).font && stateOf(level).font->wmode == 0) {
        box.y0 = descent;
        box.y1 = ascent;
    }
    const fz_point centre = fz_transform_point(fz_make_point((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2),
                                               fz_concat(textMatrix, ctm));
    return underACover(job, centre) ? 1 : 0;
}

// ---- Graphics state

void pushState(fz_context* context, Level* level) {
    if (level->depth == level->capacity) {
        const int capacity = level->capacity * 2;
        level->states = static_cast<GraphicsState*>(fz_realloc(context, level->states, sizeof(GraphicsState) * capacity));
        level->capacity = capacity;
    }
    level->states[level->depth] = level->states[level->depth - 1];
    ++level->depth;
}

void hookq(fz_context* context, pdf_processor* processor) {
    Level* level = levelOf(processor);
    fz_try(context) { pushState(context, level); }
    fz_catch(context) { fail(activeJob, "out of memory"); }
    level->original.op_q(context, processor);
}

void hookQ(fz_context* context, pdf_processor* processor) {
    Level* level = levelOf(processor);
    if (level->depth > 1) --level->depth;
    level->original.op_Q(context, processor);
}

void hookcm(fz_context* context, pdf_processor* processor, float a, float b, float c, float d, float e, float f) {
    Level* level = levelOf(processor);
    GraphicsState& state = stateOf(level);
    state.ctm = fz_concat(fz_make_matrix(a, b, c, d, e, f), state.ctm);
    level->original.op_cm(context, processor, a, b, c, d, e, f);
}

void hookw(fz_context* context, pdf_processor* processor, float width) {
    Level* level = levelOf(processor);
    stateOf(level).lineWidth = width;
    level->original.op_w(context, processor, width);
}

void hookTf(fz_context* context, pdf_processor* processor, const char* name, pdf_font_desc* font, float size) {
    Level* level = levelOf(processor);
    stateOf(level).font = font;
    level->original.op_Tf(context, processor, name, font, size);
}

// A form that shows text in its caller's font: the filter cannot see that font and would drop it.
void checkFont(Level* level) {
    if (!stateOf(level).font && level->inheritedFont) fail(activeJob, "a form draws text in its caller's font");
}

// A text object starts at the origin of text space. MuPDF 1.21's filter, after dropping a whole
// text object (every glyph under a cover), carries that object's text position into the next
// one, which then lands elsewhere on the page; setting the matrix anew at each BT prevents that.
void hookBT(fz_context* context, pdf_processor* processor) {
    Level* level = levelOf(processor);
    level->original.op_BT(context, processor);
    level->original.op_Tm(context, processor, 1, 0, 0, 1, 0, 0);
}

void hookTj(fz_context* context, pdf_processor* processor, char* text, size_t length) {
    Level* level = levelOf(processor);
    checkFont(level);
    level->original.op_Tj(context, processor, text, length);
}

void hookTJ(fz_context* context, pdf_processor* processor, pdf_obj* array) {
    Level* level = levelOf(processor);
    checkFont(level);
    level->original.op_TJ(context, processor, array);
}

void hooksquote(fz_context* context, pdf_processor* processor, char* text, size_t length) {
    Level* level = levelOf(processor);
    checkFont(level);
    level->original.op_squote(context, processor, text, length);
}

void hookdquote(fz_context* context, pdf_processor* processor, float wordSpace, float charSpace, char* text, size_t length) {
    Level* level = levelOf(processor);
    checkFont(level);
    level->original.op_dquote(context, processor, wordSpace, charSpace, text, length);
}

// ---- Paths: held back until they are painted, then sent, or dropped when they lie wholly under
// one cover.

void addStep(fz_context* context, pdf_processor* processor, char op, float a = 0, float b = 0, float c = 0, float d = 0,
             float e = 0, float f = 0) {
    Level* level = levelOf(processor);
    if (level->pathLength == level->pathCapacity) {
        const int capacity = level->pathCapacity ? level->pathCapacity * 2 : 16;
        bool failed = false;
        fz_try(context) {
            level->path = static_cast<PathStep*>(fz_realloc(context, level->path, sizeof(PathStep) * capacity));
        }
        fz_catch(context) { failed = true; }
        if (failed) {
            fail(activeJob, "out of memory");
            return;
        }
        level->pathCapacity = capacity;
    }
    level->path[level->pathLength++] = {op, {a, b, c, d, e, f}};
}

void hookm(fz_context* context, pdf_processor* processor, float x, float y) { addStep(context, processor, 'm', x, y); }
void hookl(fz_context* context, pdf_processor* processor, float x, float y) { addStep(context, processor, 'l', x, y); }
void hookc(fz_context* context, pdf_processor* processor, float x1, float y1, float x2, float y2, float x3, float y3) {
    addStep(context, processor, 'c', x1, y1, x2, y2, x3, y3);
}
void hookv(fz_context* context, pdf_processor* processor, float x2, float y2, float x3, float y3) {
    addStep(context, processor, 'v', x2, y2, x3, y3);
}
void hooky(fz_context* context, pdf_processor* processor, float x1, float y1, float x3, float y3) {
    addStep(context, processor, 'y', x1, y1, x3, y3);
}
void hookh(fz_context* context, pdf_processor* processor) { addStep(context, processor, 'h'); }
void hookre(fz_context* context, pdf_processor* processor, float x, float y, float w, float h) {
    addStep(context, processor, 'r', x, y, w, h);
}

void sendPath(fz_context* context, Level* level) {
    pdf_processor* processor = level->filter;
    for (int i = 0; i < level->pathLength; ++i) {
        const PathStep& step = level->path[i];
        const float* v = step.values;
        switch (step.op) {
        case 'm': level->original.op_m(context, processor, v[0], v[1]); break;
        case 'l': level->original.op_l(context, processor, v[0], v[1]); break;
        case 'c': level->original.op_c(context, processor, v[0], v[1], v[2], v[3], v[4], v[5]); break;
        case 'v': level->original.op_v(context, processor, v[0], v[1], v[2], v[3]); break;
        case 'y': level->original.op_y(context, processor, v[0], v[1], v[2], v[3]); break;
        case 'h': level->original.op_h(context, processor); break;
        case 'r': level->original.op_re(context, processor, v[0], v[1], v[2], v[3]); break;
        }
    }
    level->pathLength = 0;
}

// Where the held path's points fall on the page (control points included, so never too small).
fz_rect pathArea(Level* level) {
    const fz_matrix matrix = pageMatrix(level);
    fz_rect area = fz_empty_rect;
    for (int i = 0; i < level->pathLength; ++i) {
        const PathStep& step = level->path[i];
        const float* v = step.values;
        int points = 0;
        switch (step.op) {
        case 'm': case 'l': points = 1; break;
        case 'c': points = 3; break;
        case 'v': case 'y': points = 2; break;
        case 'r': {
            const fz_rect box = fz_transform_rect(fz_make_rect(v[0], v[1], v[0] + v[2], v[1] + v[3]), matrix);
            area = fz_union_rect(area, box);
            break;
        }
        default: break;
        }
        for (int p = 0; p < points; ++p) {
            const fz_point point = fz_transform_point(fz_make_point(v[2 * p], v[2 * p + 1]), matrix);
            area = fz_include_point_in_rect(area, point);
        }
    }
    return area;
}

// Answers whether the painting goes ahead; a path wholly under one cover is dropped unsent.
bool keepPainting(fz_context* context, pdf_processor* processor, bool stroked) {
    Level* level = levelOf(processor);
    if (level->pathSent) {
        level->pathSent = 0;
        return true;
    }
    fz_rect area = pathArea(level);
    if (stroked && !fz_is_empty_rect(area)) {
        const float width = stateOf(level).lineWidth;
        const float reach = (width > 0 ? width : 1) * fz_matrix_expansion(pageMatrix(level)) + 1;
        area = fz_expand_rect(area, reach);
    }
    if (withinOneCover(activeJob, area)) {
        level->pathLength = 0;
        return false;
    }
    sendPath(context, level);
    return true;
}

#define QX_PAINT(NAME, STROKED)                                                   \
    void hook##NAME(fz_context* context, pdf_processor* processor) {              \
        if (keepPainting(context, processor, STROKED))                            \
            levelOf(processor)->original.op_##NAME(context, processor);           \
    }
QX_PAINT(S, true)
QX_PAINT(s, true)
QX_PAINT(F, false)
QX_PAINT(f, false)
QX_PAINT(fstar, false)
QX_PAINT(B, true)
QX_PAINT(Bstar, true)
QX_PAINT(b, true)
QX_PAINT(bstar, true)
#undef QX_PAINT

// Ending a path unpainted: a clip keeps its path; a bare "n" after nothing held is harmless.
void hookn(fz_context* context, pdf_processor* processor) {
    Level* level = levelOf(processor);
    if (!level->pathSent) sendPath(context, level);
    level->pathSent = 0;
    level->original.op_n(context, processor);
}

void hookW(fz_context* context, pdf_processor* processor) {
    Level* level = levelOf(processor);
    sendPath(context, level);
    level->pathSent = 1;
    level->original.op_W(context, processor);
}

void hookWstar(fz_context* context, pdf_processor* processor) {
    Level* level = levelOf(processor);
    sendPath(context, level);
    level->pathSent = 1;
    level->original.op_Wstar(context, processor);
}

// ---- Pictures

void uniqueName(Job* job, char* name, size_t size) { fz_snprintf(name, size, "QxCut%d", ++job->nameCounter); }

// The picture with its pixels under the covers painted white. C calls only.
fz_image* whitenedPicture(fz_context* context, const Job* job, fz_image* image, fz_matrix placement) {
    fz_pixmap* pixels = fz_get_pixmap_from_image(context, image, nullptr, nullptr, nullptr, nullptr);
    fz_image* result = nullptr;
    fz_try(context) {
        const int width = fz_pixmap_width(context, pixels);
        const int height = fz_pixmap_height(context, pixels);
        const int components = fz_pixmap_components(context, pixels);
        const int colorants = fz_pixmap_colorants(context, pixels);
        const bool subtractive = fz_colorspace_is_subtractive(context, fz_pixmap_colorspace(context, pixels));
        const ptrdiff_t stride = fz_pixmap_stride(context, pixels);
        unsigned char* samples = fz_pixmap_samples(context, pixels);
        for (int y = 0; y < height; ++y) {
            unsigned char* row = samples + stride * y;
            for (int x = 0; x < width; ++x) {
                // The unit square of image space, with its first row at the top.
                const fz_point centre = fz_transform_point(
                    fz_make_point((x + 0.5f) / width, 1 - (y + 0.5f) / height), placement);
                if (!underACover(job, centre)) continue;
                unsigned char* pixel = row + static_cast<ptrdiff_t>(x) * components;
                for (int c = 0; c < colorants; ++c) pixel[c] = subtractive ? 0 : 255;
            }
        }
        result = fz_new_image_from_pixmap(context, pixels, image->mask);
    }
    fz_always(context) { fz_drop_pixmap(context, pixels); }
    fz_catch(context) { fz_rethrow(context); }
    return result;
}

// Draws the picture whitened where the covers lie, under a new name; false when it failed.
bool drawWhitened(fz_context* context, Level* level, fz_image* image, fz_matrix placement) {
    Job* job = activeJob;
    char name[32];
    uniqueName(job, name, sizeof name);
    fz_image* whitened = nullptr;
    pdf_obj* reference = nullptr;
    bool failed = false;
    fz_var(whitened);
    fz_var(reference);
    fz_try(context) {
        whitened = whitenedPicture(context, job, image, placement);
        reference = pdf_add_image(context, job->document, whitened);
        pdf_obj* pictures = pdf_dict_get(context, level->newResources, PDF_NAME(XObject));
        if (!pdf_is_dict(context, pictures)) pictures = pdf_dict_put_dict(context, level->newResources, PDF_NAME(XObject), 4);
        pdf_dict_puts(context, pictures, name, reference);
        level->original.op_Do_image(context, level->filter, name, whitened);
    }
    fz_always(context) {
        pdf_drop_obj(context, reference);
        fz_drop_image(context, whitened);
    }
    fz_catch(context) { failed = true; }
    if (failed) fail(job, "a picture under a cover could not be rewritten");
    return !failed;
}

enum class Reach { Missed, Covered, Partly };

Reach reachOf(const Job* job, const fz_rect& area) {
    if (!touchesACover(job, area)) return Reach::Missed;
    return withinOneCover(job, area) ? Reach::Covered : Reach::Partly;
}

// Deals with a picture a cover reaches: drops it when wholly covered, else draws a whitened copy.
// False when the picture is to go out as it is (the covers miss it, or it cannot be cut).
bool handledPicture(fz_context* context, Level* level, fz_image* image) {
    const fz_matrix placement = pageMatrix(level);
    switch (reachOf(activeJob, fz_transform_rect(fz_unit_rect, placement))) {
    case Reach::Missed: return false;
    case Reach::Covered: return true;
    case Reach::Partly: break;
    }
    if (image->imagemask) {
        fail(activeJob, "a stencil mask lies partly under a cover");
        return false;
    }
    // The whitened copy goes out as an XObject, also for an inline picture (which must carry
    // encoded data).
    return drawWhitened(context, level, image, placement);
}

void hookDoImage(fz_context* context, pdf_processor* processor, const char* name, fz_image* image) {
    Level* level = levelOf(processor);
    if (!handledPicture(context, level, image)) level->original.op_Do_image(context, processor, name, image);
}

void hookBI(fz_context* context, pdf_processor* processor, fz_image* image, const char* colorspace) {
    Level* level = levelOf(processor);
    if (!handledPicture(context, level, image)) level->original.op_BI(context, processor, image, colorspace);
}

// ---- Forms

void hookOperators(Level* level);
pdf_obj* rewrittenForm(fz_context* context, Job* job, pdf_obj* form, pdf_obj* callerResources, fz_matrix toPage,
                       const GraphicsState& caller);

// Draws `form` rewritten for this page under a resource name of its own; false when it could not
// be rewritten. Its own fz_try, so that nothing its caller reads afterwards lives across the jump.
bool drawRewrittenForm(fz_context* context, pdf_processor* processor, Level* level, Job* job, pdf_obj* form,
                       pdf_obj* pageResources, fz_matrix toPage) {
    char newName[32];
    uniqueName(job, newName, sizeof newName);
    pdf_obj* copy = nullptr;
    bool failed = false;
    fz_var(copy);
    fz_try(context) {
        copy = rewrittenForm(context, job, form, pageResources, toPage, stateOf(level));
        pdf_obj* forms = pdf_dict_get(context, level->newResources, PDF_NAME(XObject));
        if (!pdf_is_dict(context, forms)) forms = pdf_dict_put_dict(context, level->newResources, PDF_NAME(XObject), 4);
        pdf_dict_puts(context, forms, newName, copy);
        level->original.op_Do_form(context, processor, newName, copy, pageResources);
    }
    fz_always(context) { pdf_drop_obj(context, copy); }
    fz_catch(context) { failed = true; }
    return !failed;
}

void hookDoForm(fz_context* context, pdf_processor* processor, const char* name, pdf_obj* form, pdf_obj* pageResources) {
    Level* level = levelOf(processor);
    Job* job = activeJob;
    const fz_matrix toPage = fz_concat(pdf_xobject_matrix(context, form), pageMatrix(level));
    const fz_rect area = fz_transform_rect(pdf_xobject_bbox(context, form), toPage);
    switch (reachOf(job, area)) {
    case Reach::Missed: level->original.op_Do_form(context, processor, name, form, pageResources); return;
    case Reach::Covered: return;
    case Reach::Partly: break;
    }
    if (job->depth > maximumFormDepth) {
        fail(job, "forms are nested too deeply");
        level->original.op_Do_form(context, processor, name, form, pageResources);
        return;
    }
    if (!drawRewrittenForm(context, processor, level, job, form, pageResources, toPage)) {
        fail(job, "a form under a cover could not be rewritten");
        level->original.op_Do_form(context, processor, name, form, pageResources);
    }
}

void hookOperators(Level* level) {
    pdf_processor* p = level->filter;
    level->original = *p;
    p->op_q = hookq;
    p->op_Q = hookQ;
    p->op_cm = hookcm;
    p->op_w = hookw;
    p->op_Tf = hookTf;
    p->op_BT = hookBT;
    p->op_Tj = hookTj;
    p->op_TJ = hookTJ;
    p->op_squote = hooksquote;
    p->op_dquote = hookdquote;
    p->op_m = hookm;
    p->op_l = hookl;
    p->op_c = hookc;
    p->op_v = hookv;
    p->op_y = hooky;
    p->op_h = hookh;
    p->op_re = hookre;
    p->op_S = hookS;
    p->op_s = hooks;
    p->op_F = hookF;
    p->op_f = hookf;
    p->op_fstar = hookfstar;
    p->op_B = hookB;
    p->op_Bstar = hookBstar;
    p->op_b = hookb;
    p->op_bstar = hookbstar;
    p->op_n = hookn;
    p->op_W = hookW;
    p->op_Wstar = hookWstar;
    p->op_Do_image = hookDoImage;
    p->op_BI = hookBI;
    p->op_Do_form = hookDoForm;
}

// Runs one content stream (a page's contents or a form) through the filter; the rewritten
// operators land in `output`, the resources they use in `newResources`. C calls only.
void rewriteStream(fz_context* context, Job* job, pdf_obj* stream, pdf_obj* resources, pdf_obj* newResources,
                   fz_matrix toPage, const GraphicsState& start, pdf_font_desc* inheritedFont, fz_buffer* output) {
    Level* level = nullptr;
    pdf_processor* writer = nullptr;
    pdf_processor* filter = nullptr;
    bool pushed = false;
    fz_var(level);
    fz_var(writer);
    fz_var(filter);
    fz_var(pushed);
    fz_try(context) {
        level = static_cast<Level*>(fz_calloc(context, 1, sizeof(Level)));
        level->states = static_cast<GraphicsState*>(fz_calloc(context, 8, sizeof(GraphicsState)));
        level->capacity = 8;
        level->depth = 1;
        level->states[0] = start;
        level->newResources = newResources;
        level->toPage = toPage;
        level->inheritedFont = inheritedFont;
        writer = pdf_new_buffer_processor(context, output, 0);
        filter = pdf_new_filter_processor(context, job->document, writer, resources, newResources, -1, toPage, &job->options);
        level->filter = filter;
        hookOperators(level);
        job->levels[job->depth++] = level;
        pushed = true;
        pdf_process_contents(context, filter, job->document, resources, stream, nullptr);
        pdf_close_processor(context, filter);
        pdf_close_processor(context, writer);
    }
    fz_always(context) {
        if (pushed) --job->depth;
        pdf_drop_processor(context, filter);
        pdf_drop_processor(context, writer);
        if (level) {
            fz_free(context, level->path);
            fz_free(context, level->states);
            fz_free(context, level);
        }
    }
    fz_catch(context) { fz_rethrow(context); }
}

pdf_obj* rewrittenForm(fz_context* context, Job* job, pdf_obj* form, pdf_obj* callerResources, fz_matrix toPage,
                       const GraphicsState& caller) {
    pdf_obj* resources = pdf_xobject_resources(context, form);
    if (!resources) resources = callerResources;
    fz_buffer* output = fz_new_buffer(context, 1024);
    pdf_obj* newResources = nullptr;
    pdf_obj* dictionary = nullptr;
    pdf_obj* copy = nullptr;
    fz_var(newResources);
    fz_var(dictionary);
    fz_try(context) {
        newResources = pdf_new_dict(context, job->document, 4);
        GraphicsState start = caller;
        start.ctm = fz_identity;
        start.font = nullptr;
        rewriteStream(context, job, form, resources, newResources, toPage, start, caller.font, output);
        dictionary = pdf_copy_dict(context, form);
        pdf_dict_del(context, dictionary, PDF_NAME(Filter));
        pdf_dict_del(context, dictionary, PDF_NAME(DecodeParms));
        pdf_dict_del(context, dictionary, PDF_NAME(Length));
        pdf_dict_put(context, dictionary, PDF_NAME(Resources), newResources);
        copy = pdf_add_stream(context, job->document, output, dictionary, 0);
    }
    fz_always(context) {
        pdf_drop_obj(context, dictionary);
        pdf_drop_obj(context, newResources);
        fz_drop_buffer(context, output);
    }
    fz_catch(context) { fz_rethrow(context); }
    return copy;
}

// Links wholly under a cover go with what they pointed from: hidden, they would still take a
// click somewhere and keep their address in the file.
void dropCoveredLinks(fz_context* context, const Job* job, pdf_obj* page) {
    pdf_obj* annotations = pdf_dict_get(context, page, PDF_NAME(Annots));
    for (int i = pdf_array_len(context, annotations) - 1; i >= 0; --i) {
        pdf_obj* annotation = pdf_array_get(context, annotations, i);
        if (!pdf_name_eq(context, pdf_dict_get(context, annotation, PDF_NAME(Subtype)), PDF_NAME(Link))) continue;
        if (withinOneCover(job, pdf_dict_get_rect(context, annotation, PDF_NAME(Rect))))
            pdf_array_delete(context, annotations, i);
    }
}

}  // namespace

void redactPageContent(fz_context* context, pdf_document* document, int pageIndex, const fz_rect* covers,
                       int coverCount) {
    Job* job = static_cast<Job*>(fz_calloc(context, 1, sizeof(Job)));
    job->document = document;
    job->covers = covers;
    job->coverCount = coverCount;
    job->options.opaque = job;
    job->options.text_filter = glyphFilter;
    job->options.sanitize = 1;
    Job* outer = activeJob;
    activeJob = job;
    fz_buffer* output = nullptr;
    pdf_obj* newResources = nullptr;
    pdf_obj* contents = nullptr;
    fz_var(output);
    fz_var(newResources);
    fz_var(contents);
    fz_try(context) {
        pdf_obj* page = pdf_lookup_page_obj(context, document, pageIndex);
        pdf_obj* resources = pdf_dict_get_inheritable(context, page, PDF_NAME(Resources));
        pdf_obj* original = pdf_dict_get(context, page, PDF_NAME(Contents));
        // A blank page has only its links to lose.
        if (original) {
            output = fz_new_buffer(context, 4096);
            newResources = pdf_new_dict(context, document, 4);
            const GraphicsState start{fz_identity, nullptr, 1};
            rewriteStream(context, job, original, resources, newResources, fz_identity, start, nullptr, output);
            if (job->failure[0]) fz_throw(context, FZ_ERROR_GENERIC, "%s", job->failure);
            contents = pdf_add_stream(context, document, output, nullptr, 0);
            pdf_dict_put(context, page, PDF_NAME(Contents), contents);
            pdf_dict_put(context, page, PDF_NAME(Resources), newResources);
        }
        dropCoveredLinks(context, job, page);
    }
    fz_always(context) {
        activeJob = outer;
        pdf_drop_obj(context, contents);
        pdf_drop_obj(context, newResources);
        fz_drop_buffer(context, output);
        fz_free(context, job);
    }
    fz_catch(context) { fz_rethrow(context); }
}

}  // namespace quarrix::pdf::detail
