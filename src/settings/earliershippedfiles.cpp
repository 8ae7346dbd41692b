/*
 * Decides from a fixed table whether some content is a known earlier version of one of the
 * program's data files. A row pairs a path with a SHA-256 digest in hex, and a path has one row
 * per recorded version, so several digests can answer to one name. The function at the end looks
 * up the pair it is given; it opens no file and computes no digest, so the caller brings both. The
 * table is a constant made of string literals, so nothing is set up before the first call and no
 * call affects a later one.
 */
#include "settings/earliershippedfiles.h"

#include <algorithm>
#include <array>
#include <utility>

namespace pellmara {
namespace {

// Every version of each file in the history of the source tree's data folder up to the first build that keeps the
// record; later builds need no entry here, their files are in the record. Made with
// "git log --format=%H -- data/<file>" and "git show <commit>:data/<file> | sha256sum".
constexpr std::array<std::pair<std::string_view, std::string_view>, 86> kEarlierFiles = {{
    {"locale/locale_en-us.json", "13202ca92c02c422e524cc4aa16316d54437bbf98b4b150522403d0f69203451"},
    {"locale/locale_en-us.json", "1868ad365a4f702bd56d154e2c6b6528007d3ee56d2cb7dc0732f67bb9a603b4"},
    {"locale/locale_en-us.json", "1e81496dcde5afa63177e268f3d2a689505557edd572d0fb4ed0cd3e5f9fa603"},
    {"locale/locale_en-us.json", "21b0c9763e16c9eea36bcdcdf242c91b0126c59cc62396a5a2bc64986a163292"},
    {"locale/locale_en-us.json", "23d8f411aa7fba8ca3e077325aedf792ca9da5820f63056b14c89dc79f06ba8d"},
    {"locale/locale_en-us.json", "2afcd223015e02b41d41f6661fc66f559a73c4f68a3e13c21c0717fe64a45c22"},
    {"locale/locale_en-us.json", "301a40d89017b6c2847ea55e9a8258049aea036c660efd626dad3a9ba97ecc88"},
    {"locale/locale_en-us.json", "509896ddcd291ee2e97d29224687bbc35b8f3f3d105492b3b3edf338451ab860"},
    {"locale/locale_en-us.json", "5119c4de78d86bc7daf4c813bd344104b93ec4f2fa44fd15650948b9560b84d4"},
    {"locale/locale_en-us.json", "5e409f81b3574909c647ca8db225743936a466279f17eb858f22e57f987b91aa"},
    {"locale/locale_en-us.json", "6788703575d545647bb616cb69715b21615a993cccc46d735e9a597b5a9da2c4"},
    {"locale/locale_en-us.json", "7055fbd5e29d9b091f4aaf0f320a9feec3d3e02f8853d557d4f09d9cf9076a2f"},
    {"locale/locale_en-us.json", "7d838064f9324cd1c158697769cec4bb26fdd06aae7a5ce37b2e9b86f1142076"},
    {"locale/locale_en-us.json", "876b73c7d9964ef14cd545ae946730f7b12e1b9a8d5445cdcd5f1ba562e918dd"},
    {"locale/locale_en-us.json", "989b76b5b584e81dc59acda7b94889aeac896e47ebee35c6c5126cd449884b02"},
    {"locale/locale_en-us.json", "9a7f5461aa24e52f46341e00cf4346443834b29c66153af4c24715da7c267696"},
    {"locale/locale_en-us.json", "9c423c6bf456f58ae9104f62cadcaf3321bc114798dc4467d0dee756aa6c1fb1"},
    {"locale/locale_en-us.json", "a5591ea0603afe134379e52f5136c839ac477f4a741abdb4ec707dd4d4e496ee"},
    {"locale/locale_en-us.json", "b5795911218fb57987bbad68962d9f1ea939f6440c5313aa89fcd34f61dc052e"},
    {"locale/locale_en-us.json", "b90a84f3341d5078f9313bb8e58bd1a8cec1fc100a8987444df23289e100d02b"},
    {"locale/locale_en-us.json", "b9a5d36ebbfb239c6b57af82b475d1ef532c39836bbb53856d3cdee4f479a17a"},
    {"locale/locale_en-us.json", "c1a87e73a2f1d954f041e0a60485824a38d759a0dff5a2e96809ffedc4c3f5b4"},
    {"locale/locale_en-us.json", "c739e23677dbbd68ba411717da594af49f94db06e4b3d45a1d5b35dbc4ebac90"},
    {"locale/locale_en-us.json", "cef35c71797f74458119b0371bd56912c93bb6f1d05e6ea9ee05277e32c5dee2"},
    {"locale/locale_en-us.json", "dffeb80c384ae74ed9563c8405bbc3b1548794a35c3d962524b72aac800950cd"},
    {"locale/locale_en-us.json", "ee05d558fe7a9f8ab5317e693462758dc01744ce9e7007cb63900cc59e97dec8"},
    {"locale/locale_en-us.json", "f5e989cde87f4f0bd365f218d2d1564c18519ca6726102d3abefc885af97c421"},
    {"locale/locale_en-us.json", "f7371c247eb8788913d058770a191611850da2e09f4e832bdc905a9a3b119e7f"},
    {"locale/locale_en-us.json", "f9acba039f61c4bde41da7c5b1990cb7fbab118f90f78d3fbab14a4c5d0933aa"},
    {"locale/locale_ru-ru.json", "048dcac889f084c05c26f0ec21513168cadbaf08bed3167ea7feb391ed03d2a6"},
    {"locale/locale_ru-ru.json", "0a4e44603465fe09aa69517deda9eaaba9a7ff758fcf4d3b74fa428b81d0c248"},
    {"locale/locale_ru-ru.json", "131db00a1fb12f95768ffc95a3cb5bc7eeab388c3f9daba97c3648b30644c79e"},
    {"locale/locale_ru-ru.json", "1329cb8e33b6f5def768ca46c95ebe801607daff23478d07b6c8c476e1aa3ded"},
    {"locale/locale_ru-ru.json", "14fe5535c67b538f7d2a6b33bbc601348f0b70dc2abf18cc6f682533ec82e54f"},
    {"locale/locale_ru-ru.json", "1c27bf8cf2d494ffce65cf374c106081aa3372939a9b9ea32b17f343757cdd53"},
    {"locale/locale_ru-ru.json", "1fbc61f5108d3616e87c5413a02452f17014af1b3ce8b2a4688569459159f39a"},
    {"locale/locale_ru-ru.json", "3a316c58b1f14511c521fb937a73e463206026e6a8bfcc493edb64c79187f645"},
    {"locale/locale_ru-ru.json", "3ea7a8704fc92912dc97cbce70a223db2bbc04e1092fb92a2b70ecd2aff19c90"},
    {"locale/locale_ru-ru.json", "4dfe129e92c5ec12cfbd467f9bc9b925be16441957cfdfb3bebc51ce64131ff3"},
    {"locale/locale_ru-ru.json", "5fef5be665b450b51d449eb01a6115196a9c8d194b1be9110c3237ee03344bb3"},
    {"locale/locale_ru-ru.json", "637515776da7c2b15a605de95accf12d9025cdebfc039d26a67c477750c77b91"},
    {"locale/locale_ru-ru.json", "6d05d404c7106a19c1034f3d0e0a323ee012765bad578a03fc9dbaa31d68e533"},
    {"locale/locale_ru-ru.json", "78edd35004a52d477c6dcd59616d3c9005442e9bd81b3691584ef683da1c6bf6"},
    {"locale/locale_ru-ru.json", "7ff549286180d903a8ae6f00cbf93266c6d529153fce245a377a7e7afe3035b8"},
    {"locale/locale_ru-ru.json", "84c2152c2be0c7d73e77096fa42214a28abe0db398e7e0e82a2ec61c0f4a88fd"},
    {"locale/locale_ru-ru.json", "86bc14237ef426455a091b8c33edf2ac69277044fbfcd34b60b98d3d475abf01"},
    {"locale/locale_ru-ru.json", "8c48f0699af8f3347f9fda42d6436c29660d53df372fe1a03fedbffe5d73f242"},
    {"locale/locale_ru-ru.json", "8d10fcea21e7944d87bd32fbffb8f92da5b9107627a138d45a967cafb1a0345a"},
    {"locale/locale_ru-ru.json", "8efefd404794175c962ecd8796d2d6b818454256a96b7a05eceb50196bd0bfd2"},
    {"locale/locale_ru-ru.json", "9503ca8332ef37548f1ca2a5aa866ed10a7fbc8a97cfda6144cca0d1afb7a4b7"},
    {"locale/locale_ru-ru.json", "9a8fbb1344f1960fc47143c7686a4ab9da4fd76cdf32ca12bb196ccc7a35df37"},
    {"locale/locale_ru-ru.json", "abd380618ea8263723129aeb36c1eea6973f8705cb90ac1990e2866cb34b0b4c"},
    {"locale/locale_ru-ru.json", "b18fa2a5254ac52c064e7891f61ae6b0a777fc3f8586552e5d925ac30f6c1987"},
    {"locale/locale_ru-ru.json", "b954caa49c825df0719df7fb50d017eca1065907dc3282c8e656d8a475e6f3f9"},
    {"locale/locale_ru-ru.json", "bde5e4805397a2b0772e2353976735edf9a79f704d2884e4806e3d811fae1074"},
    {"locale/locale_ru-ru.json", "d6b979f3819a8990de8d2fb50cbf625c018110de6c2cd6ff49896a4cfaa01d66"},
    {"locale/locale_ru-ru.json", "d91cdfeceb20456229709d3c4de637e9f505298ff3428bd28ef9468cdb78d52d"},
    {"locale/locale_ru-ru.json", "e68f1248e179c6f96788628f049c38e9f27b90bc9f86922d2ad9fae2587449bf"},
    {"locale/locale_ru-ru.json", "fc6ecae339c3762bdbe85e6fa0b77036daebe4b9fb1fc4035b5743b256f3ff37"},
    {"pellmara.png", "56b5eca12e5cd106f9a028e5f0f506f8975ff1558d80f3543cb8adffa72c22d0"},
    {"pellmara.png", "89f398adeafba692ac060457b097703c5a36202658fecb4982fec0eab5921881"},
    {"skin/moSkin/background.png", "722127740d4375dd42ed4f5441ba1b5d0cece478b2fceb4da2a497eaa44520ab"},
    {"skin/moSkin/currenttile.png", "2e103c9b2a69cad90942156fe3b4e6e3f03c6c2cc8c7ed2705431c6ddd81932c"},
    {"skin/moSkin/event.png", "97b61ff4dc1528cd006bb6d779b7ef3d8fd3231858eaf6d0e53833707029ba8a"},
    {"skin/moSkin/eventlist.png", "cfa8d486b94ddcf48889cf49d0bb041b0aa47b618fffa833ae1c9cba9a5d388c"},
    {"skin/moSkin/hintbody.png", "ef0a82ac0ea4432adbb1b76bf3ffa9662c7bce10c49b9068ad71decb57651d29"},
    {"skin/moSkin/hintfooter.png", "cd12e57e7d1f3b88535ea928a091ac33f088c03d52526cc55ee2d8724d5ab231"},
    {"skin/moSkin/hintheader.png", "bbaf7f0e794817c2d78a2a1a199a7cf43fd368fd15c4aac9a7800d31a8854cd9"},
    {"skin/moSkin/maintile.png", "5ec0d12d1d04fd1dbc3c234a567e58571405787e44e367f44bf8316707bbc945"},
    {"skin/moSkin/nextmonth.png", "6440fc32f561759068902551aeef50b9f5f5173c32e594bf52f71bff25ba2726"},
    {"skin/moSkin/nextyear.png", "809df94a7238cbe4139ca7b7307a95d0d91de4f523a7cda0dc100edaeec97a41"},
    {"skin/moSkin/notification.png", "26ac1f556b5ad9bf3fa3e0b4e5d85b773d7a2b9048368389f4df36bd6c73762a"},
    {"skin/moSkin/notification.png", "907ba214b7dc8a3879d00dd587f628458b0530b2b5ca2d077c561d717a023658"},
    {"skin/moSkin/notification.png", "a6171a58e904903352e18c5be4a4640742d42882bdaf4816c0a323d1c644b61c"},
    {"skin/moSkin/notification.png", "d8f05029432be81dedc513403f1de66b2477be1f5cf4f24d7051dc2d13823154"},
    {"skin/moSkin/othertile.png", "7304cade6763f78f259f9d24549dc954e7a1e9e003f5799ba5fc270ce6b490b3"},
    {"skin/moSkin/previousmonth.png", "386816dcfed24df9b0c44f6d951ee3f7eee7027c3c44ba033f4a33909344ef57"},
    {"skin/moSkin/previousyear.png", "8e276fa18908d9ee72aa45da0b3873f69ff23e0c35d9dbca71e49abc4c785ffa"},
    {"skin/moSkin/selectedtile.png", "f404e915d1de1de2f883824d853e41cefebb651df718163e94027cbdea6a8c6e"},
    {"skin/moSkin/skin.json", "3f5d816a38cde4fefcafbeb1df80e52276f4ca81f0275bd197f9698672a1e017"},
    {"skin/moSkin/skin.json", "726a45d182cc8e59ab0e4389424fa24d58ea784ecd37ee82d644cd2610468abe"},
    {"skin/moSkin/skin.json", "d6ec4597648bcbee69a2cb93f1feedb03d3b4aaa6e6a5e312042b810e8260132"},
    {"skin/moSkin/task.png", "188501485eec57c763e946c51b18f0b46b8fd4de73fd706d879eabe54342077a"},
    {"skin/moSkin/tray.png", "4047e3b8790fc8401dc55ee39652f24e0c1010cd3be15cd4a49b8a83300f95fc"},
    {"skin/moSkin/tray.png", "edf8881ae1111f7137752d32b046871cb99f507aa984327202d4ceb6d7e5346e"},
    {"skin/moSkin/weekendtile.png", "0494fbeaabb6d93c224e2ee788fdeb0a5c9aa7285702dcecb4f323c756452046"},
}};

} // namespace

// Path and digest must match in the same row: a digest listed for one file says nothing about
// another, so the digest of a pellmara.png row given with "skin/moSkin/tray.png" yields false.
// Both are compared byte for byte and nothing is normalised, so a path with backslashes, a leading
// "./" or another letter case, or a digest in upper-case hex, finds no row. An unlisted path and
// an edited file give the same false, so the answer does not tell these cases apart.
// skin/moSkin/notification.png has four rows, and matching one of them is enough.
bool IsEarlierShippedFile(std::string_view relative, std::string_view digest) {
    // The braces make a pair of two string views, the table's own element type, so std::find can
    // compare with == and no text is copied. That comparison looks at the digest only when the
    // path is equal. The scan goes row by row and relies on no sorting, so a row may stand
    // anywhere. The array's length is written out, though, and has to change with the number of
    // rows: too small a number does not compile, while too large a one compiles and fills the end
    // with pairs of empty views.
    return std::find(kEarlierFiles.begin(), kEarlierFiles.end(), std::pair{relative, digest}) != kEarlierFiles.end();
}

} // namespace pellmara
