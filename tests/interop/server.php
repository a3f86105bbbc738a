<?php
// The session-close service on PHP's own SOAP stack (SoapServer of the soap
// extension), for the interoperability test of the library: the contract
// of users.json beside this file, as server.js serves it. A router script
// for PHP's built-in web server:
//
//   php -d soap.wsdl_cache_enabled=0 -d sessionclose.wsdl=WSDL \
//       -S 127.0.0.1:3738 server.php
//
// The built-in server prints "Development Server (http://127.0.0.1:3738)
// started" once it listens, then a line per connection; it stops on SIGTERM
// or SIGINT. Paths other than /axis/services/sessionclose get 404. With
// VALDRIN_INTEROP_TRACE=1 it also prints each request and answer body.

declare(strict_types=1);

$contract = json_decode(file_get_contents(__DIR__ . '/users.json'), true, 16, JSON_THROW_ON_ERROR);

// The password as the library sends it: the bytes of its configuration file
// in Base64, each byte a Latin-1 character; the table's texts are UTF-8.
function decodePassword(string $encoded): string
{
    return iconv('ISO-8859-1', 'UTF-8', base64_decode($encoded));
}

// SoapServer hands over the request element as an object with a property
// per child; an empty element of type xsd:string comes as "".
function sessionclose(object $request): array
{
    global $contract;
    $user = (string)($request->userName ?? '');
    if ($user === $contract['failingUser']) {
        $fault = $contract['fault'];
        // An object, not an array, so that the detail is written as
        // <detail><reason>...</reason></detail>; SoapServer sends the fault
        // with HTTP status 500.
        throw new SoapFault($fault['code'], $fault['string'], null, (object)$fault['detail']);
    }
    if ($user === '')
        return ['returnCode' => $contract['noUser']];
    $entry = $contract['users'][$user] ?? null;
    if ($entry === null)
        return ['returnCode' => $contract['unknownUser']];
    if (decodePassword((string)($request->encodedPassword ?? '')) !== $entry['password'])
        return ['returnCode' => $contract['wrongPassword']];
    return ['returnCode' => $entry['returnCode']];
}

if (parse_url($_SERVER['REQUEST_URI'], PHP_URL_PATH) !== '/axis/services/sessionclose') {
    http_response_code(404);
    return;
}

// The WSDL comes from the command line (-d sessionclose.wsdl=...), which
// get_cfg_var reads though no extension declares the name.
$server = new SoapServer(get_cfg_var('sessionclose.wsdl'), ['cache_wsdl' => WSDL_CACHE_NONE]);
$server->addFunction('sessionclose');
if (getenv('VALDRIN_INTEROP_TRACE') !== '1') {
    $server->handle();
    return;
}
ob_start();
$server->handle();
error_log('received: ' . file_get_contents('php://input'));
error_log('replied: ' . ob_get_flush());
